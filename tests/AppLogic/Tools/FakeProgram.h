#pragma once
// A shell script standing in for an outside program: written into the test's folder, executable.

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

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

// The calls a fake recorded into `file`: "--" starts a call, then one "[argument]" line each.
inline std::vector<QStringList> recordedCalls(const QString& file) {
    using namespace Qt::Literals::StringLiterals;
    QFile f(file);
    std::vector<QStringList> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line == u"--")
            out.emplace_back();
        else if (!out.empty())
            out.back() << line.mid(1, line.size() - 2);
    }
    return out;
}

} // namespace orvek::testing
