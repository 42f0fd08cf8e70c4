#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QThread;

namespace korvath {

// The heads drawn beside player names, fetched once per name from the player
// head image service and kept for the program's run, for every server. A
// lookup never waits for the network: a new name gets the default picture at
// once and one worker thread that downloads its head; the result is stored on
// this object's thread, which then hears of it through headChanged. A name
// whose download failed keeps the default picture.
class TPlayerHeads final : public QObject {
    Q_OBJECT
public:
    // The service's address; a head is at this address + "/helm/" + name.
    static const QString ServiceAddress;

    explicit TPlayerHeads(QImage DefaultHead, QString BaseAddress = ServiceAddress,
                          QObject* Parent = nullptr);
    // Waits for the downloads under way.
    ~TPlayerHeads() override;

    // The head of a name, compared exactly (case included).
    QImage GetPlayerHead(const QString& AUsername);
    // How many names were looked up (and so downloads started).
    int Count() const { return static_cast<int>(FHeads.size()); }

    // One blocking HTTPS GET of BaseAddress + "/helm/" + Username, TLS 1.2
    // only; the body read as a PNG image. Fallback on any failure (network,
    // HTTP status, not a PNG). Runs on any thread.
    static QImage DownloadPlayerHead(const QString& BaseAddress, const QString& Username,
                                     const QImage& Fallback);

Q_SIGNALS:
    void headChanged(const QString& Username);

private:
    struct TPlayerHead {
        QImage Head;
        QString Username;
    };

    QImage FDefaultHead;
    QString FBaseAddress;
    QVector<TPlayerHead> FHeads;
    std::vector<std::unique_ptr<QThread>> FWorkers;
};

}  // namespace korvath
