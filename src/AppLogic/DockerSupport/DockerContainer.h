#pragma once
// A running container as the docker listing names it, with its published ports.

#include <QString>

#include <vector>

namespace orvek {

struct DockerPort {
    QString hostIP; // without the brackets of an IPv6 address; empty when the listing names none
    int hostPort = 0;
    int containerPort = 0; // 0 when the listing gives none
    bool operator==(const DockerPort&) const = default;
};

struct DockerContainer {
    QString name; // the first of its names
    std::vector<DockerPort> ports;
    bool operator==(const DockerContainer&) const = default;
};

} // namespace orvek
