#pragma once
// A shell script standing in for an outside program: written into the test's folder, executable.

#include <QFile>
#include <QTemporaryDir>

namespace orvek::testing {

inline QString fakeProgram(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.path() + u'/' + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace orvek::testing
