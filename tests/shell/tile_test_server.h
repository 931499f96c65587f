#pragma once

// A tile server of the tests' own on 127.0.0.1: answers GET /Z/X/Y.png with
// a PNG tile of one colour per tile, after a short delay so that requests
// that the client lets overlap do overlap, and counts what it sees. It also
// plays an HTTP proxy that refuses every CONNECT, so that a test can see
// which host the program would have reached without reaching it.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace maptest {

class TileTestServer {
public:
    struct Request {
        QByteArray Line;  // "GET /12/1011/1427.png HTTP/1.1"
        QByteArray UserAgent;
    };

    int AnswerDelayMs = 40;
    int StatusCode = 200;  // of every tile answer
    QByteArray ForcedBody;  // when set, every tile answer carries these bytes

    QList<Request> Requests;
    int OpenConnections = 0;
    int MostConnections = 0;
    int InFlight = 0;
    int MostInFlight = 0;

    TileTestServer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                Serve(socket);
        });
    }

    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    quint16 Port() const { return server_.serverPort(); }

    QString UrlTemplate() const
    {
        return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(Port());
    }

    // The request paths seen, in order.
    QStringList Paths() const
    {
        QStringList paths;
        for (const Request& request : Requests)
            paths.append(QString::fromLatin1(request.Line.split(' ').value(1)));
        return paths;
    }

    static QColor TileColor(int zoom, int x, int y)
    {
        return QColor(40 + (x * 37) % 200, 40 + (y * 53) % 200, 60 + zoom * 9);
    }

private:
    void Serve(QTcpSocket* socket)
    {
        ++OpenConnections;
        MostConnections = std::max(MostConnections, OpenConnections);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --OpenConnections;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                Answer(socket, head);
            }
        });
    }

    void Answer(QTcpSocket* socket, const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        request.Line = lines.value(0).trimmed();
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                request.UserAgent = line.mid(11).trimmed();
        }
        Requests.append(request);
        if (request.Line.startsWith("CONNECT ")) {
            socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        ++InFlight;
        MostInFlight = std::max(MostInFlight, InFlight);
        const QByteArray reply = Reply(request.Line);
        QTimer::singleShot(AnswerDelayMs, socket, [this, socket, reply] {
            --InFlight;
            socket->write(reply);
        });
    }

    QByteArray Reply(const QByteArray& line) const
    {
        static const QRegularExpression path(QStringLiteral("^GET /(\\d+)/(\\d+)/(\\d+)\\.png "));
        const QRegularExpressionMatch match = path.match(QString::fromLatin1(line));
        QByteArray body;
        if (!ForcedBody.isEmpty()) {
            body = ForcedBody;
        } else if (StatusCode == 200 && match.hasMatch()) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(TileColor(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()));
            QBuffer out(&body);
            out.open(QIODevice::WriteOnly);
            tile.save(&out, "PNG");
        }
        const int status = match.hasMatch() ? StatusCode : 404;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
        if (status == 200)
            reply += "Content-Type: image/png\r\nCache-Control: max-age=604800\r\n";
        reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
        return reply;
    }

    QTcpServer server_;
};

}  // namespace maptest
