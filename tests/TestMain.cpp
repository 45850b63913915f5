// The main of every logic test binary: models and Qt containers expect a QCoreApplication.
#include "TestFolders.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const orvek::test::TestFolders folders;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
