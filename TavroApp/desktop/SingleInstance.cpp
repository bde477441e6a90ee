#include "desktop/SingleInstance.h"

#include "model/Paths.h"
#include "values/Utf8.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <filesystem>

namespace tavro {

namespace {

constexpr int handOverTimeoutMs = 2000;
// A request and the library folder it is for.
constexpr qint64 longestRequest = 8192;
constexpr char libraryAnswer[] = "library\t";
constexpr int retryMs = 50;

QString inRuntimeFolder(const QString& name) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(name);
}

// However it is spelled: the same folder is the same library.
bool sameLibrary(const std::string& other) {
    const std::filesystem::path ours = TavroPaths::libraryRoot();
    std::error_code error;
    return other == ours.string() || std::filesystem::equivalent(other, ours, error);
}

} // namespace

QString SingleInstance::socketPath() {
    return inRuntimeFolder(QStringLiteral("tavro.sock"));
}

QString SingleInstance::lockPath() {
    return inRuntimeFolder(QStringLiteral("tavro.lock"));
}

SingleInstance::Answer SingleInstance::handOver(AppRequest::Kind kind,
                                                std::string* runningLibrary) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(handOverTimeoutMs))
        return Answer::none;
    const std::string library = TavroPaths::libraryRoot().string();
    const QByteArray line =
        QByteArray(argumentFor(kind).data(), qsizetype(argumentFor(kind).size())) + '\t' +
        QByteArray(library.data(), qsizetype(library.size())) + '\n';
    socket.write(line);
    if (!socket.waitForBytesWritten(handOverTimeoutMs))
        return Answer::none;
    // The running app answers once it has the request, in one line.
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(handOverTimeoutMs))
        answer += socket.readAll();
    if (answer.startsWith("ok"))
        return Answer::taken;
    if (!answer.startsWith(libraryAnswer))
        return Answer::none;
    if (runningLibrary)
        *runningLibrary = answer.mid(qsizetype(sizeof libraryAnswer) - 1).trimmed().toStdString();
    return Answer::otherLibrary;
}

SingleInstance::Role SingleInstance::start(AppRequest::Kind kind, int patienceMs) {
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Held for the app's whole life: never stale by age, only when its process is gone.
    lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        switch (handOver(kind, &runningLibrary_)) {
        case Answer::taken:
            return Role::handedOver;
        case Answer::otherLibrary:
            return Role::otherLibrary;
        case Answer::none:
            break;
        }
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            primary_ = true;
            return Role::primary;
        }
        // A folder where no lock can be made at all must not keep the app from starting: which
        // instance runs is then settled by the socket alone.
        if (lock->error() != QLockFile::LockFailedError) {
            primary_ = true;
            return Role::primary;
        }
        if (deadline.hasExpired())
            return Role::unanswered;
        QThread::msleep(retryMs);
    }
}

bool SingleInstance::listen() {
    if (!primary_)
        return false;
    const QString path = socketPath();
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        // Only the copy holding the lock gets here, so the socket is a crashed app's.
        QLocalServer::removeServer(path);
        if (!server_.listen(path))
            return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestRequest)
                    socket->disconnectFromServer();
                return;
            }
            const QByteArray line = socket->readLine(longestRequest);
            const qsizetype tab = line.indexOf('\t');
            const QByteArray argument = line.left(tab).trimmed();
            const auto kind = requestKindFromArgument(
                std::string_view(argument.constData(), size_t(argument.size())));
            // A start for another library than this app's is not this app's to take.
            QByteArray library = tab < 0 ? QByteArray() : line.mid(tab + 1);
            if (library.endsWith('\n'))
                library.chop(1);
            const bool other = !library.isEmpty() && !sameLibrary(library.toStdString());
            if (other) {
                socket->write(libraryAnswer +
                              QByteArray::fromStdString(TavroPaths::libraryRoot().string() + "\n"));
                socket->flush();
                socket->disconnectFromServer();
                return;
            }
            socket->write(kind ? "ok\n" : "unknown\n");
            socket->flush();
            socket->disconnectFromServer();
            if (kind)
                emit requested(*kind);
        });
    }
}

} // namespace tavro
