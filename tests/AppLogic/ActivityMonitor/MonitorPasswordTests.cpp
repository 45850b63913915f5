// The monitor's own connection reads the saved password when it opens: a password store that fails
// stops the opening with its own error, shown in every section, and the server sees no login at all.
#include "../Connections/ConnectionFakes.h"
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/Environment/AppError.h"
#include "MonitorServer.h"
#include "Persistence/SavedConnection.h"
#include "TextKit/ManualTimeSource.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

class MonitorPasswordTest : public MonitorServerTest {};

} // namespace

TEST_F(MonitorPasswordTest, AFailingStoreFailsEverySectionBeforeAnyLogin) {
    serveMonitor();
    SavedConnection saved(QUuid::createUuid(), u"Local"_s, u"127.0.0.1"_s, server->port(),
                          server->options().user, std::nullopt, false, false);
    auto store = std::make_shared<FakePasswordStore>();
    store->passwords.insert(saved.id, server->options().password);
    store->failReads = true;
    AppEnvironment env{.time = TimeSource::live()};
    env.connect = FreeTDSConnection::connectFunction();
    env.installID = u"INSTALL"_s;
    env.passwords = store;

    ActivityMonitorModel model(u"Local"_s, false, u"Orvek Riva Dovero INSTALL"_s,
                               MonitorConnection::opener(env, saved, 5),
                               orvek::testing::ManualTimeSource::make());
    wait(model.refresh());
    EXPECT_TRUE(server->sessions().empty());
    for (ActivityMonitorModel::Section section : ActivityMonitorModel::sections)
        EXPECT_EQ(model.status(section), ActivityMonitorModel::SectionStatus::failed(u"read refused"_s))
            << ActivityMonitorModel::rawValue(section).toStdString();

    // The store answering again: the next refresh logs in with the stored password and reads.
    store->failReads = false;
    wait(model.refresh());
    ASSERT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(model.status(ActivityMonitorModel::Section::processes),
              ActivityMonitorModel::SectionStatus::ok());
}
