#include "ToolsUI/Modal/ToolModal.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

// A tool view that raises a prompt before the application installed the seam must not act as
// if the user agreed: the alert answers Cancel and the chooser picks nothing.
TEST(ToolModalSeam, UninstalledSeamDeclinesEverything) {
    ModalAlert alert;
    alert.text = QStringLiteral("Drop the index?");
    EXPECT_EQ(ToolModal::runAlert()(alert, nullptr).response, ModalAnswer::cancel);

    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    EXPECT_TRUE(ToolModal::chooseFiles()(request, nullptr).isEmpty());
}

} // namespace
} // namespace orvek
