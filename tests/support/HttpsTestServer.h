#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace korvath::test {

// A small HTTPS/1.1 server on 127.0.0.1 for tests, on a thread of its own (so
// that it answers while the test waits for a child process). Its certificate
// is made afresh by openssl for 127.0.0.1 and trusted by nobody unless the
// test says so (Certificate(), CertificateFile()). It answers each path with
// the answer set for it, and 404 for any other; it records every request.
// The same answers come over plain HTTP on a second port.
class THttpsTestServer {
public:
    struct TAnswer {
        QByteArray Status = "200 OK";
        QByteArray ContentType = "application/json";
        QByteArray Body;
        // The Content-Length sent: the body's size unless set; a larger
        // value makes a body that ends early. None: no such header.
        std::optional<qint64> ContentLength = -1;
    };
    struct TRequest {
        QByteArray Method;
        QByteArray Path;
        QByteArray Head;  // the request line and headers
        QByteArray Body;
    };

    THttpsTestServer();
    ~THttpsTestServer();
    THttpsTestServer(const THttpsTestServer&) = delete;
    THttpsTestServer& operator=(const THttpsTestServer&) = delete;

    // Makes the certificate and starts listening; false with the reason.
    bool Start(QString& Why);

    void Serve(const QByteArray& Path, TAnswer Answer);
    // https://127.0.0.1:PORT
    QString Address() const;
    // http://127.0.0.1:PORT2, where the same answers come without TLS.
    QString PlainAddress() const;
    QSslCertificate Certificate() const { return FCertificate; }
    // The certificate as a PEM file.
    QString CertificateFile() const;
    std::vector<TRequest> Requests() const;

    // What the listening part on the server's thread calls.
    TAnswer AnswerFor(const TRequest& Request);

private:
    class TListener;

    QTemporaryDir FDir;
    QSslCertificate FCertificate;
    mutable QMutex FMutex;
    QMap<QByteArray, TAnswer> FAnswers;
    std::vector<TRequest> FRequests;
    std::unique_ptr<QThread> FThread;
    TListener* FListener = nullptr;       // lives on FThread
    TListener* FPlainListener = nullptr;  // lives on FThread
    quint16 FPort = 0;
    quint16 FPlainPort = 0;
};

// An address on 127.0.0.1 where a connection is taken but never answered,
// for as long as this object lives; and one where nobody listens.
class TSilentEndpoint {
public:
    TSilentEndpoint();
    ~TSilentEndpoint();
    QString Address() const;

private:
    int FSocket = -1;
    quint16 FPort = 0;
};
QString UnusedHttpsAddress();

}  // namespace korvath::test
