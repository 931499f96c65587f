#pragma once

// A tile server of the tests' own on 127.0.0.1 that answers every request
// in one of the ways a hostile or broken server would, and notes when each
// request came and when each connection closed. Over TLS when given a
// certificate and its key.

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include "hostile_tiles.h"

namespace maptest {

enum class HostileReply {
    Body,                  // 200 with Body, its length told
    EndlessChunkedBody,    // 200, chunked, never ending, as fast as it is taken
    EndlessGzipBody,       // the same gzip-encoded: a megabyte of zeros in each kilobyte
    OneByteAtATime,        // 200, a length of 100,000 told, a byte every DribbleMs
    RedirectLoop,          // 302 to the same path again, for ever
    RedirectToOtherHost,   // 302 to the same path on localhost
    RedirectTo,            // 302 to RedirectTarget and the same path
    RedirectTwiceThenBody, // 302, 302 on the same host, then as Body
    TooManyRequestsOnce,   // 429 with RetryAfter to the first request, then as Body
};

class HostileTileServer {
public:
    HostileReply Reply = HostileReply::Body;
    QByteArray Body;
    QByteArray RetryAfter;
    QByteArray RedirectTarget;  // "http://127.0.0.1:8080"
    int DribbleMs = 100;

    struct Request {
        QByteArray Path;
        qint64 AtMs = 0;
    };
    QList<Request> Requests;
    QList<qint64> ClosedAtMs;  // a connection's close, whichever side closed it
    qint64 BytesSent = 0;
    qint64 RefusedAtMs = -1;  // when the 429 was sent
    int OpenConnections = 0;

    explicit HostileTileServer(const QSslConfiguration& tls = {})
    {
        clock_.start();
        if (!tls.localCertificate().isNull()) {
            auto* server = new QSslServer;
            server->setSslConfiguration(tls);
            server_.reset(server);
            scheme_ = "https";
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                Serve(socket);
        });
    }

    bool Listen() { return server_->listen(QHostAddress::LocalHost); }
    qint64 Now() const { return clock_.elapsed(); }
    QByteArray Origin() const { return scheme_ + "://127.0.0.1:" + QByteArray::number(server_->serverPort()); }
    QString UrlTemplate() const { return QString::fromLatin1(Origin()) + QStringLiteral("/{z}/{x}/{y}.png"); }

    static QByteArray PngTile()
    {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(QColor(30, 140, 90));
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        tile.save(&out, "PNG");
        return bytes;
    }

private:
    void Serve(QTcpSocket* socket)
    {
        ++OpenConnections;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --OpenConnections;
            ClosedAtMs.append(Now());
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                buffer->remove(0, end + 4);
                Requests.append({line.split(' ').value(1), Now()});
                Answer(socket, Requests.constLast().Path);
            }
        });
    }

    void Send(QTcpSocket* socket, const QByteArray& bytes)
    {
        BytesSent += bytes.size();
        socket->write(bytes);
    }

    void SendBody(QTcpSocket* socket)
    {
        Send(socket, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=604800\r\nContent-Length: " +
                         QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    }

    void SendRedirect(QTcpSocket* socket, const QByteArray& to)
    {
        Send(socket, "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n");
    }

    void Answer(QTcpSocket* socket, const QByteArray& path)
    {
        const QByteArray plainPath = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        switch (Reply) {
        case HostileReply::Body:
            SendBody(socket);
            return;
        case HostileReply::EndlessChunkedBody:
        case HostileReply::EndlessGzipBody: {
            const bool gzip = Reply == HostileReply::EndlessGzipBody;
            Send(socket, QByteArray("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n") +
                             (gzip ? "Content-Encoding: gzip\r\n" : "") + "\r\n");
            const QByteArray data = gzip ? ZeroMegabyteDeflated() : QByteArray(1 << 16, 'x');
            const QByteArray chunk = QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
            if (gzip)  // gzip's header: deflate, no name, no time
                Send(socket, "a\r\n" + QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "\r\n");
            const auto more = [this, socket, chunk] {
                while (socket->bytesToWrite() < (1 << 20))
                    Send(socket, chunk);
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        case HostileReply::OneByteAtATime: {
            Send(socket, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n");
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket] { Send(socket, "x"); });
            timer->start(DribbleMs);
            return;
        }
        case HostileReply::RedirectLoop:
            SendRedirect(socket, plainPath + "?again=" + QByteArray::number(Requests.size()));
            return;
        case HostileReply::RedirectToOtherHost:
            SendRedirect(socket, scheme_ + "://localhost:" + QByteArray::number(server_->serverPort()) + plainPath);
            return;
        case HostileReply::RedirectTo:
            SendRedirect(socket, RedirectTarget + plainPath);
            return;
        case HostileReply::RedirectTwiceThenBody:
            if (path.endsWith("?hop=2"))
                SendBody(socket);
            else
                SendRedirect(socket, plainPath + (path.endsWith("?hop=1") ? "?hop=2" : "?hop=1"));
            return;
        case HostileReply::TooManyRequestsOnce:
            if (RefusedAtMs >= 0) {
                SendBody(socket);
                return;
            }
            RefusedAtMs = Now();
            Send(socket, "HTTP/1.1 429 Too Many Requests\r\nRetry-After: " + RetryAfter + "\r\nContent-Length: 0\r\n\r\n");
            return;
        }
    }

    std::unique_ptr<QTcpServer> server_;
    QByteArray scheme_ = "http";
    QElapsedTimer clock_;
};

}  // namespace maptest
