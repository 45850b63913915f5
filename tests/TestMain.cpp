// The main of every logic test binary: models and Qt containers expect a QCoreApplication.
#include "TestFolders.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // First: the application must see the run's own home from its start.
    const orvek::test::TestFolders folders;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
