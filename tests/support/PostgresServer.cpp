/*
 * Starts a private PostgreSQL cluster the first time a test asks for one, and gives out an ODBC
 * connect string for it. All state lives in the one Cluster that cluster() returns. connectString
 * calls startCluster once, which checks the tools, runs initdb, starts the server on a loopback
 * port, creates the test role through psql and makes a trial ODBC connection. An empty connect
 * string marks a cluster that cannot be used, and superuserSql refuses to run then. stopCluster
 * shuts the postmaster down and deletes the folder; it runs when a start fails, when stop() is
 * called and from the static StopAtExit when the process ends.
 */
#include "support/PostgresServer.h"

#include "support/CiRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// The test role, created with LOGIN CREATEDB and used as the UID of the connect string; it is put
// into the SQL without quoting, so it must stay a plain identifier.
const QString kUser = QStringLiteral("havrel_test");

// dir owns the cluster's files, and resetting it deletes them; port is set only once the server
// has started; tried limits connectString to one start per process; missingSoftware separates
// absent tools from other failures, so mayBeSkipped can tell them apart.
struct Cluster {
    std::unique_ptr<QTemporaryDir> dir;
    QString binDir;
    int port = 0;
    QString connect;
    QString error;
    bool missingSoftware = false;
    bool tried = false;
};

Cluster& cluster()
{
    static Cluster c;
    return c;
}

// HAVREL_PG_BINDIR wins when it is set: if that folder has no initdb the answer is empty, with no
// fallback to the other searches.
QString findBinDir()
{
    const QString given = qEnvironmentVariable("HAVREL_PG_BINDIR");
    if (!given.isEmpty())
        return QFileInfo::exists(given + "/initdb") ? given : QString();
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList entries = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Newest version first by numeric value, so "16" (16.0) comes before "9.6"; names that are not
    // numbers count as 0 and sort last.
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& version : entries) {
        const QString bin = versions.filePath(version + "/bin");
        if (QFileInfo::exists(bin + "/initdb") && QFileInfo::exists(bin + "/pg_ctl"))
            return bin;
    }
    // Last resort is a PATH search; only initdb is checked here, and pg_ctl is taken from the same
    // folder.
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
}

// Binding port 0 lets the kernel pick a free port, which is read back before the socket closes.
// Another process may take the port before the server binds it, which is why startCluster tries
// three times; 0 means no port was found.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Runs one of the server's programs, as the postgres user when we are root (the server
// refuses to run as root). Answers the error text, empty when it worked.
QString runServerProgram(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setWorkingDirectory(QStringLiteral("/"));  // the postgres user may not enter ours
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", program} + args);
    else
        p.start(program, args);
    // Allows 10 s to start and 120 s to finish, then kills and reaps the child so no process is
    // left behind.
    if (!p.waitForStarted(10000))
        return program + " could not be started: " + p.errorString();
    if (!input.isEmpty())
        p.write(input);
    // Closed even without input, so a program reading standard input (psql -f -) sees its end and
    // does not wait forever.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return program + " did not finish";
    }
    // The error names only the program's file name and adds its trimmed stderr, then its stdout.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QFileInfo(program).fileName() + " failed: " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed() +
               ' ' + QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return {};
}

// Four 32-bit values from the system generator, each zero-padded to 8 hex digits, make 32
// characters; 0xabc becomes "00000abc". Hex digits only, so the password fits inside the SQL
// quotes and the connect string without escaping.
QString randomPassword()
{
    QString password;
    for (int i = 0; i < 4; ++i)
        password += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    return password;
}

// The QSqlDatabase lives in an inner block so it is destroyed before removeDatabase; a handle
// still alive at that point leaves the connection in use.
QString testConnection(const QString& connect)
{
    const QString name = QStringLiteral("havrel-postgres-check");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(connect + ";Database=postgres");
        if (!db.open())
            error = "the ODBC connection failed: " + db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// Does nothing when no cluster folder exists. It polls with signal 0 every 50 ms for up to 200
// rounds (10 s) and then sends SIGQUIT for an immediate shutdown.
void stopCluster()
{
    Cluster& c = cluster();
    if (!c.dir)
        return;
    // The postmaster's process id is the first line of its pid file. A fast shutdown
    // ends every session, so nothing of the run is left behind.
    QFile pidFile(c.dir->path() + "/data/postmaster.pid");
    if (pidFile.open(QIODevice::ReadOnly)) {
        const pid_t pid = pid_t(pidFile.readLine().trimmed().toLongLong());
        pidFile.close();
        if (pid > 0 && ::kill(pid, SIGINT) == 0) {
            for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
                ::usleep(50000);
            if (::kill(pid, 0) == 0)
                ::kill(pid, SIGQUIT);
        }
    }
    c.dir.reset();  // removes the folder
    // With connect cleared, superuserSql refuses to run.
    c.connect.clear();
    // The ODBC driver keeps a log of this process's disconnections in the temporary folder
    // when its registration asks for one; it is ours to tidy.
    const QString pid = QString::number(::getpid());
    const QDir temp(QStringLiteral("/tmp"));
    for (const QString& name : temp.entryList({QStringLiteral("psqlodbc_*") + pid + QStringLiteral(".log")}, QDir::Files))
        QFile::remove(temp.filePath(name));
}

// -X skips the user's psqlrc, and ON_ERROR_STOP makes the first failing statement exit non-zero so
// runServerProgram reports it. It connects as postgres through the Unix socket in "sock", where
// initdb allowed trust. Needs c.dir set.
QString psql(const Cluster& c, const QString& database, const QByteArray& sql)
{
    return runServerProgram(c.binDir + "/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", c.dir->path() + "/sock", "-p",
                                                 QString::number(c.port), "-U", "postgres", "-d", database, "-f", "-"},
                            sql);
}

// missingSoftware is set only by the three checks on installed software; a later failure leaves it
// false, so the test fails instead of skipping.
QString startCluster(Cluster& c)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        c.missingSoftware = true;
        return QStringLiteral("Qt's ODBC driver (QODBC) is not installed");
    }
    c.binDir = findBinDir();
    if (c.binDir.isEmpty()) {
        c.missingSoftware = true;
        return QStringLiteral("the PostgreSQL server programs (initdb, pg_ctl) are not installed");
    }
    const passwd* postgres = ::getpwnam("postgres");
    // As root every server program goes through runuser as postgres, so both must exist.
    if (::geteuid() == 0 && (!postgres || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())) {
        c.missingSoftware = true;
        return QStringLiteral("running as root needs the 'postgres' user and runuser");
    }

    c.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/havrel-pg-XXXXXX");
    if (!c.dir->isValid())
        return QStringLiteral("no temporary folder for the cluster");
    const QString root = c.dir->path();
    const QString data = root + "/data";
    const QString sockets = root + "/sock";
    QDir().mkpath(sockets);
    // The root and socket folders go to postgres, so that initdb can create "data" and the server
    // can put its socket in "sock".
    if (::geteuid() == 0) {
        for (const QString& folder : {root, sockets}) {
            if (::chown(QFile::encodeName(folder).constData(), postgres->pw_uid, postgres->pw_gid) != 0)
                return "the cluster's folder could not be given to the postgres user: " + folder;
        }
    }

    // Trust for the local socket that psql uses, and scram-sha-256 over TCP, so the ODBC
    // connection has to give the role's password.
    if (QString error = runServerProgram(c.binDir + "/initdb",
                                         {"-D", data, "-U", "postgres", "--auth-local=trust",
                                          "--auth-host=scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync"});
        !error.isEmpty())
        return error;

    QString error;
    int port = 0;
    // A new port on each of three tries, in case the one found was taken before pg_ctl bound it;
    // -w -t 60 waits up to 60 s for the server to accept connections.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freeLoopbackPort();
        if (port == 0)
            return QStringLiteral("no free loopback port");
        const QString options =
            QStringLiteral("-h 127.0.0.1 -p %1 -k %2 -F -c max_connections=40").arg(port).arg(sockets);
        error = runServerProgram(c.binDir + "/pg_ctl",
                                 {"-D", data, "-l", root + "/server.log", "-w", "-t", "60", "-o", options, "start"});
        if (error.isEmpty())
            break;
    }
    // Adds the last 2000 bytes of the server log so the reason for the failure shows in the test
    // output.
    if (!error.isEmpty()) {
        QFile log(root + "/server.log");
        if (log.open(QIODevice::ReadOnly))
            error += '\n' + QString::fromLocal8Bit(log.readAll().right(2000));
        return error;
    }

    const QString password = randomPassword();
    // Given on standard input so the password never shows in a process list.
    const QByteArray sql = "CREATE ROLE " + kUser.toUtf8() + " LOGIN CREATEDB PASSWORD '" + password.toUtf8() + "';\n";
    // Set before psql, which connects with c.port.
    c.port = port;
    if (QString e = psql(c, QStringLiteral("postgres"), sql); !e.isEmpty())
        return e;

    // The driver's communication log would otherwise leave a file in /tmp for every run.
    c.connect = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;UID=%2;PWD=%3;CommLog=0")
                    .arg(port)
                    .arg(kUser, password);
    // Cleared so a cluster that failed the trial connection is never handed out; connectString
    // then stops it.
    if (QString e = testConnection(c.connect); !e.isEmpty()) {
        c.connect.clear();
        return e;
    }
    return {};
}

// Stops the cluster when the test process ends, whichever way main returns.
struct StopAtExit {
    ~StopAtExit() { stopCluster(); }
};

}  // namespace

namespace PostgresServer {

// The first call starts the cluster and records any error; later calls repeat the same result
// without retrying. The stopper is built after the Cluster static, so it is destroyed first and
// stopCluster still finds the cluster at exit.
QString connectString(QString* why)
{
    Cluster& c = cluster();
    if (!c.tried) {
        c.tried = true;
        static StopAtExit stopper;
        c.error = startCluster(c);
        if (!c.error.isEmpty())
            stopCluster();
    }
    if (why)
        *why = c.error;
    return c.connect;
}

QString superuserSql(const QString& database, const QByteArray& sql)
{
    Cluster& c = cluster();
    if (c.connect.isEmpty())
        return QStringLiteral("the cluster is not running");
    return psql(c, database, sql);
}

// Depends on runningUnderCi: under CI missing software makes the tests fail, never skip.
bool mayBeSkipped() { return !runningUnderCi() && cluster().missingSoftware; }

// tried stays true, so after this connectString answers an empty string and does not restart the
// cluster.
void stop() { stopCluster(); }

}  // namespace PostgresServer
