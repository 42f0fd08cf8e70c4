/*
 * Reference-counts libssh2's global state. Each TLibSSh2 bumps a shared counter under a mutex: the
 * first runs the global initialisation, and the last runs the global exit. Every GetLibSsh2 call
 * makes a new holder. The error helpers build an ESshError from a return code, the API name and
 * the session's last error text.
 */
#include "ssh/LibSsh2.h"

#include <libssh2.h>

#include <atomic>
#include <mutex>

#include "ssh/SshSession.h"

namespace korvath {

namespace {
std::atomic<int> LibSsh2Count{0};
std::mutex LibSsh2Transition;  // orders a global init against a concurrent exit
}  // namespace

TLibSSh2::TLibSSh2() {
    std::lock_guard lock(LibSsh2Transition);
    if (++LibSsh2Count == 1) {
        int rc = libssh2_init(0);
        if (rc < 0) {
            // A constructor that throws runs no destructor, so the count is undone here and the
            // next holder tries the initialisation again.
            --LibSsh2Count;
            CheckLibSsh2Result(rc, nullptr, QStringLiteral("libssh2_init"));
        }
    }
}

TLibSSh2::~TLibSSh2() {
    std::lock_guard lock(LibSsh2Transition);
    if (--LibSsh2Count == 0) libssh2_exit();
}

QString TLibSSh2::Version() const {
    return QString::fromLatin1(libssh2_version(0));
}

int TLibSSh2::InstanceCount() {
    return LibSsh2Count.load();
}

std::shared_ptr<ILibSsh2> GetLibSsh2() {
    return std::make_shared<TLibSSh2>();
}

void RaiseLibSsh2Error(int ReturnCode, const ISshSession* Session, const QString& Api) {
    QString text;
    if (Session != nullptr && Session->GetSessionHandle() != nullptr) {
        char* msg = nullptr;
        int len = 0;
        libssh2_session_last_error(Session->GetSessionHandle(), &msg, &len, 0);
        if (msg != nullptr && len > 0) text = Session->DecodeText(QByteArray(msg, len));
    }
    throw ESshError(
        QStringLiteral("LibSSh2 error: %1 (%2), on API \"%3\"").arg(text).arg(ReturnCode).arg(Api));
}

void CheckLibSsh2Result(int ReturnCode, const ISshSession* Session, const QString& Api) {
    if (ReturnCode >= 0) return;
    // Without a session, as for libssh2_init, would-block is raised as an error.
    if (ReturnCode == LIBSSH2_ERROR_EAGAIN && Session != nullptr) return;
    RaiseLibSsh2Error(ReturnCode, Session, Api);
}

}  // namespace korvath
