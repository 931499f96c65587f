// brisolde: the desktop program.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "about.h"
#include "command_line.h"
#include "dialog_service.h"
#include "private_folder.h"
#include "sdi_main.h"

int main(int argc, char* argv[])
{
    brisolde::AnswerInformationOptions(argc, argv);

    QApplication app(argc, argv);
    brisolde::SetApplicationIdentity();
    // Private copies that an earlier run could not remove (it was killed).
    brisolde::RemoveAbandonedPrivateFolders();
    QApplication::setDesktopFileName(QStringLiteral("brisolde"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brisolde/brisolde.png")));
    QCommandLineParser parser;
    brisolde::DescribeCommandLine(parser);
    // Ends the process with an error message on an option the parser does not know.
    parser.process(app);

    // Declared before the form, which is given a reference to it, and so destroyed after it.
    const auto dialogs = brisolde::MakeQtDialogService();
    brisolde::TSDIAppForm form(*dialogs);
    // The form is its parent and deletes it.
    auto* about = new brisolde::TAboutBox(&form);
    form.SetAboutBox(about);
    form.show();
    // Must come before exec, which returns only when the program is to end.
    brisolde::OpenFilesAtStart(form, brisolde::SurveysToOpen(parser));
    return QApplication::exec();
}
