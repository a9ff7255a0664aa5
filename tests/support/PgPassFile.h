#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The database client's password file for the private cluster's test user, written by the
// test (readable by its owner only, as libpq demands) and named by PGPASSFILE while the
// object lives. connect() is the cluster's connect string without its password: what a
// workstation's profile holds.
class PgPassFile {
public:
    PgPassFile(const QString& connectWithPassword, const QString& file) : m_file(file), m_old(qgetenv("PGPASSFILE"))
    {
        QString host = QStringLiteral("*"), port = QStringLiteral("*"), user;
        QStringList kept;
        for (const QString& entry : connectWithPassword.split(';')) {
            const QString key = entry.section('=', 0, 0).trimmed().toUpper();
            const QString value = entry.section('=', 1);
            if (key == "PWD")
                m_password = value;
            else
                kept << entry;
            if (key == "SERVER")
                host = value;
            else if (key == "PORT")
                port = value;
            else if (key == "UID")
                user = value;
        }
        m_connect = kept.join(';');
        QFile out(file);
        if (m_password.isEmpty() || user.isEmpty() || !out.open(QIODevice::WriteOnly))
            return;
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(host, port, user, m_password).toUtf8());
        out.close();
        qputenv("PGPASSFILE", QFile::encodeName(file));
    }
    ~PgPassFile()
    {
        if (m_old.isEmpty())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", m_old);
    }
    PgPassFile(const PgPassFile&) = delete;
    PgPassFile& operator=(const PgPassFile&) = delete;

    bool isValid() const { return !m_password.isEmpty() && QFile::exists(m_file); }
    QString connect() const { return m_connect; }
    QString password() const { return m_password; }
    QString file() const { return m_file; }

private:
    QString m_file;
    QByteArray m_old;
    QString m_connect;
    QString m_password;
};
