#pragma once

#include <QString>
#include <QTemporaryDir>

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, TMPDIR and the process-wide hive
// at a fresh temporary folder for the lifetime of the object.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path() + '/'; }
    // A path below the home.
    QString file(const QString& relative) const { return path() + relative; }

private:
    QTemporaryDir dir_;
    QByteArray saved_[5];
};

// Sets an environment variable for the lifetime of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, value.toUtf8());
    }
    ~ScopedVariable() {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray saved_;
};
