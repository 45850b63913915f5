#pragma once
// Whether a connection's server runs in a container on this computer, read from the docker listing.

#include "AppLogic/DockerSupport/DockerContainer.h"
#include "AppLogic/DockerSupport/DockerControlling.h"

#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace orvek::DockerSupport {

// Where backup files are copied inside a SQL Server container.
inline constexpr char16_t backupFolder[] = u"/var/opt/mssql/backup";

// The host names this computer: localhost, ::1, (local), "." or any 127.x address, in any case,
// with blanks or IPv6 brackets around it.
bool isLocal(QStringView host);
// The containers of a "{{.Names}} {{.Ports}}" listing, in line order.
std::vector<DockerContainer> parse(QStringView ps);
// The first container publishing `port` on an address reachable from this computer.
std::optional<DockerContainer> container(int port, const std::vector<DockerContainer>& containers);
// The container serving host:port; docker runs only for a local host, and its failure is no
// container.
QCoro::Task<std::optional<DockerContainer>> localContainer(QString host, int port,
                                                           std::shared_ptr<DockerControlling> docker);

} // namespace orvek::DockerSupport
