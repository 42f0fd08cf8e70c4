/*
 * Serves fixed HTTP answers on two loopback ports, one with TLS and one without, from a thread of
 * its own. Start makes a self-signed certificate with openssl, then creates two TListener objects,
 * moves them to that thread and has them listen there. Each accepted socket gathers one request,
 * asks the owning server's AnswerFor for the reply, writes it and closes. The answer map and the
 * request log are shared between the test thread and the server thread under FMutex.
 * TSilentEndpoint and UnusedHttpsAddress give loopback addresses that take connections without
 * answering, or refuse them.
 */
#include "HttpsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

namespace korvath::test {

namespace {
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// A socket on 127.0.0.1 bound to a free port; with Listen, listening too.
int LoopbackSocket(bool Listen, quint16& Port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves port 0, so bind lets the kernel pick a free port, which
    // getsockname then reads back into Port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (Listen && listen(fd, 16) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Any failing step closes the socket and returns -1, leaving Port as it was.
        if (fd >= 0) close(fd);
        return -1;
    }
    Port = ntohs(address.sin_port);
    return fd;
}
}  // namespace

// One listening port; FOwner supplies the answers, so the server has to outlive both listeners,
// which its destructor sees to by deleting them first.
class THttpsTestServer::TListener final : public QTcpServer {
public:
    // A null Key: plain HTTP.
    TListener(THttpsTestServer& Owner, QSslCertificate Certificate, QSslKey Key)
        : FOwner(Owner), FCertificate(std::move(Certificate)), FKey(std::move(Key)) {}

protected:
    void incomingConnection(qintptr Descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(Descriptor);
        socket->setLocalCertificate(FCertificate);
        socket->setPrivateKey(FKey);
        auto received = std::make_shared<QByteArray>();
        // Bytes build up in received across readyRead calls until both the blank line ending the
        // head and Content-Length body bytes have arrived; e.g. for a head of "GET /a
        // HTTP/1.1\r\nContent-Length: 3", the blank line starts at 34, so the request is handled
        // once 34 + 4 + 3 = 41 bytes are in. Without a Content-Length header the body is empty.
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            TRequest request;
            request.Head = received->left(headEnd);
            // Method and Path are the first two space-separated words of the request line; Path
            // keeps any query string, and it is the key matched against the paths given to Serve.
            const QList<QByteArray> words = request.Head.split(' ');
            request.Method = words.value(0);
            request.Path = words.value(1);
            qint64 length = 0;
            for (const QByteArray& line : request.Head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (received->size() < headEnd + 4 + length) return;
            request.Body = received->mid(headEnd + 4, length);
            received->clear();
            const TAnswer answer = FOwner.AnswerFor(request);
            QByteArray head =
                "HTTP/1.1 " + answer.Status + "\r\nContent-Type: " + answer.ContentType + "\r\n";
            // An unset ContentLength sends no header; -1 sends the body's real size; any other
            // value is sent as it is, even when the body is shorter.
            if (answer.ContentLength)
                head += "Content-Length: " +
                        QByteArray::number(*answer.ContentLength < 0 ? answer.Body.size()
                                                                     : *answer.ContentLength) +
                        "\r\n";
            // Each answer closes the connection, so a client gets one request per connection.
            socket->write(head + "Connection: close\r\n\r\n" + answer.Body);
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // With the null key of the plain listener no handshake starts, and the socket carries
        // bytes unencrypted.
        if (!FKey.isNull()) socket->startServerEncryption();
    }

private:
    THttpsTestServer& FOwner;
    QSslCertificate FCertificate;
    QSslKey FKey;
};

THttpsTestServer::THttpsTestServer() = default;

THttpsTestServer::~THttpsTestServer() {
    if (!FThread) return;
    // The listeners live on FThread, so they are deleted there with a blocking call before the
    // thread is stopped and joined. Without FThread, Start never got as far as creating them.
    QMetaObject::invokeMethod(
        FListener,
        [this] {
            delete FListener;
            delete FPlainListener;
        },
        Qt::BlockingQueuedConnection);
    FThread->quit();
    FThread->wait();
}

bool THttpsTestServer::Start(QString& Why) {
    // Each error goes into Why through the comma expression, which then yields false.
    if (!FDir.isValid()) return Why = Q("no temporary folder"), false;
    QProcess openssl;
    openssl.start(Q("openssl"),
                  {Q("req"), Q("-x509"), Q("-newkey"), Q("ec"), Q("-pkeyopt"),
                   Q("ec_paramgen_curve:prime256v1"), Q("-nodes"), Q("-keyout"),
                   FDir.filePath(Q("key.pem")), Q("-out"), CertificateFile(), Q("-days"), Q("1"),
                   Q("-subj"), Q("/CN=127.0.0.1"), Q("-addext"), Q("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return Why = Q("openssl could not make a certificate"), false;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(CertificateFile());
    QFile keyFile(FDir.filePath(Q("key.pem")));
    if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return Why = Q("no certificate"), false;
    FCertificate = certs.first();
    const QSslKey key(keyFile.readAll(), QSsl::Ec);
    if (key.isNull()) return Why = Q("no key"), false;

    FThread = std::make_unique<QThread>();
    FThread->start();
    // Both listeners are built on the calling thread and then moved to FThread, so that their
    // sockets and their signal handlers run there rather than on the test thread.
    FListener = new TListener(*this, FCertificate, key);
    FListener->moveToThread(FThread.get());
    FPlainListener = new TListener(*this, QSslCertificate(), QSslKey());
    FPlainListener->moveToThread(FThread.get());
    bool listening = false;
    // listen runs on FThread; the blocking call keeps listening and Why alive for the lambda, and
    // means FPort and FPlainPort are set by the time Start returns.
    QMetaObject::invokeMethod(
        FListener,
        [this, &listening, &Why] {
            listening = FListener->listen(QHostAddress::LocalHost) &&
                        FPlainListener->listen(QHostAddress::LocalHost);
            if (!listening) Why = FListener->errorString() + FPlainListener->errorString();
            FPort = FListener->serverPort();
            FPlainPort = FPlainListener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

void THttpsTestServer::Serve(const QByteArray& Path, TAnswer Answer) {
    const QMutexLocker lock(&FMutex);
    FAnswers[Path] = std::move(Answer);
}

QString THttpsTestServer::Address() const {
    return Q("https://127.0.0.1:%1").arg(FPort);
}

QString THttpsTestServer::PlainAddress() const {
    return Q("http://127.0.0.1:%1").arg(FPlainPort);
}

QString THttpsTestServer::CertificateFile() const {
    return FDir.filePath(Q("cert.pem"));
}

std::vector<THttpsTestServer::TRequest> THttpsTestServer::Requests() const {
    const QMutexLocker lock(&FMutex);
    return FRequests;
}

THttpsTestServer::TAnswer THttpsTestServer::AnswerFor(const TRequest& Request) {
    const QMutexLocker lock(&FMutex);
    FRequests.push_back(Request);
    // Every request is logged before its answer is chosen, the ones that get the 404 included.
    if (FAnswers.contains(Request.Path)) return FAnswers.value(Request.Path);
    return TAnswer{"404 Not Found", "text/plain", "no such page", -1};
}

TSilentEndpoint::TSilentEndpoint() {
    // The socket listens but nothing ever accepts on it, so connections complete into the backlog
    // and then wait unanswered.
    FSocket = LoopbackSocket(true, FPort);
}

TSilentEndpoint::~TSilentEndpoint() {
    if (FSocket >= 0) close(FSocket);
}

QString TSilentEndpoint::Address() const {
    return Q("https://127.0.0.1:%1/").arg(FPort);
}

QString UnusedHttpsAddress() {
    // A port that was free a moment ago, bound but not listening: connections
    // to it are refused.
    quint16 port = 0;
    const int fd = LoopbackSocket(false, port);
    // Port stays 0 when no socket could be made.
    if (fd >= 0) close(fd);
    return Q("https://127.0.0.1:%1/").arg(port);
}

}  // namespace korvath::test
