#pragma once
// The trace properties sheet and its tabs over a real TracePropertiesModel whose connection and
// named setups live in a temporary support folder, with a way to make a store file unwritable.

#include "AppLogic/Trace/TracePropertiesModel.h"
#include "QStringPrinting.h"
#include "TextKit/TimeSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

class TracePropertiesFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<ConnectionStore> connectionStore =
        std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
    std::shared_ptr<SetupStore> setupStore = std::make_shared<SetupStore>(dir.path(), TimeSource::live());
    SavedConnection connection{
        QUuid::createUuid(), u"Orders"_s, u"127.0.0.1"_s, 1433,         u"sa"_s,
        std::nullopt,        false,       false,          std::nullopt, ConnectionColorTag::none};
    std::unique_ptr<TracePropertiesModel> model;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(connectionStore->save({connection}));
    }

    TracePropertiesModel& makeModel() {
        model = std::make_unique<TracePropertiesModel>(connection, connectionStore, setupStore);
        return *model;
    }

    // Later writes of the store file fail: a folder stands where the file goes.
    void blockStoreFile(const QString& name) {
        QFile::remove(dir.filePath(name));
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    }

    void writeStoreFile(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static void settleTraceProperties() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

} // namespace orvek::testing
