#include "AppLogic/DockerSupport/DockerSupport.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::DockerSupport {

namespace {

bool isHorizontalSpace(QChar c) {
    return c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' &&
                          c != QChar(0x85) && c != QChar(0x2028) && c != QChar(0x2029));
}

QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

QStringView unbracketed(QStringView text) {
    if (text.size() >= 2 && text.front() == u'[' && text.back() == u']') return text.mid(1, text.size() - 2);
    return text;
}

// A port or a port range ("5000-5002"); at most 10,000 ports, else none.
std::vector<int> range(QStringView text) {
    std::vector<int> numbers;
    for (QStringView piece : text.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok) numbers.push_back(n);
    }
    if (numbers.size() == 1) return numbers;
    if (numbers.size() != 2) return {};
    const long long low = numbers[0];
    const long long high = numbers[1];
    if (high < low || high - low > 9999) return {};
    std::vector<int> out;
    for (long long p = low; p <= high; ++p)
        out.push_back(int(p));
    return out;
}

void addPorts(QStringView spec, std::vector<DockerPort>& ports) {
    const qsizetype arrow = spec.indexOf(u"->");
    if (arrow < 0) return;
    QStringView containerSide;
    for (QStringView piece : spec.mid(arrow + 2).split(u'/'))
        if (!piece.isEmpty()) {
            containerSide = piece;
            break;
        }
    const QStringView hostText = spec.left(arrow);
    const qsizetype colon = hostText.lastIndexOf(u':');
    if (colon < 0) return;
    const QString address = unbracketed(hostText.left(colon)).toString();
    const std::vector<int> hostPorts = range(hostText.mid(colon + 1));
    const std::vector<int> containerPorts = range(containerSide);
    for (std::size_t j = 0; j < hostPorts.size(); ++j) {
        const int inside = j < containerPorts.size() ? containerPorts[j]
                           : containerPorts.empty()  ? 0
                                                     : containerPorts.front();
        ports.push_back({address, hostPorts[j], inside});
    }
}

} // namespace

bool isLocal(QStringView host) {
    const QString lower = trimmed(host).toString().toLower();
    const QStringView bare = unbracketed(lower);
    if (bare == u"localhost" || bare == u"::1" || bare == u"(local)" || bare == u".") return true;
    return bare.startsWith(u"127.");
}

std::vector<DockerContainer> parse(QStringView ps) {
    std::vector<DockerContainer> out;
    qsizetype start = 0;
    const qsizetype size = ps.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && !isLineBreak(ps[end]))
            ++end;
        const QStringView line = trimmed(ps.mid(start, end - start));
        // "\r\n" is one break; any other break character ends one line.
        start = end + ((end + 1 < size && ps[end] == u'\r' && ps[end + 1] == u'\n') ? 2 : 1);
        if (line.isEmpty()) continue;
        const qsizetype space = line.indexOf(u' ');
        const QStringView names = space < 0 ? line : line.left(space);
        DockerContainer container;
        container.name = names.toString();
        for (QStringView piece : names.split(u','))
            if (!piece.isEmpty()) {
                container.name = piece.toString();
                break;
            }
        if (space >= 0)
            for (QStringView piece : line.mid(space + 1).split(u',', Qt::SkipEmptyParts))
                addPorts(trimmed(piece), container.ports);
        out.push_back(std::move(container));
    }
    return out;
}

std::optional<DockerContainer> container(int port, const std::vector<DockerContainer>& containers) {
    static const QString reachable[] = {QString(),      u"0.0.0.0"_s, u"::"_s,
                                        u"127.0.0.1"_s, u"::1"_s,     u"localhost"_s};
    for (const DockerContainer& c : containers)
        for (const DockerPort& p : c.ports)
            if (p.hostPort == port &&
                std::find(std::begin(reachable), std::end(reachable), p.hostIP) != std::end(reachable))
                return c;
    return std::nullopt;
}

QCoro::Task<std::optional<DockerContainer>> localContainer(QString host, int port,
                                                           std::shared_ptr<DockerControlling> docker) {
    if (!isLocal(host) || !docker) co_return std::nullopt;
    auto listing = docker->ps();
    DockerControlling::Result<QString> text = co_await std::move(listing);
    if (!text) co_return std::nullopt;
    co_return container(port, parse(*text));
}

} // namespace orvek::DockerSupport
