#pragma once
// Where an export's bytes go as they are made: a file beside its target (ExportFile) or a buffer.
// Appends run in order; a container writes a header back once the sizes it holds are known.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace orvek {

class ExportSink {
public:
    virtual ~ExportSink() = default;
    // False once anything failed; the first failure's text stays in errorText().
    virtual bool append(QByteArrayView bytes) = 0;
    // Replaces bytes already appended, from `at` on.
    virtual bool overwrite(std::uint64_t at, QByteArrayView bytes) = 0;
    // Bytes appended so far.
    virtual std::uint64_t size() const = 0;
    virtual QString errorText() const = 0;
    // Asked between rows: true once the export should stop (the user cancelled it).
    virtual bool cancelled() const { return false; }
};

// The bytes kept in memory.
class ExportBuffer final : public ExportSink {
public:
    bool append(QByteArrayView bytes) override {
        m_bytes.append(bytes);
        return true;
    }
    bool overwrite(std::uint64_t at, QByteArrayView bytes) override {
        if (at + std::uint64_t(bytes.size()) > std::uint64_t(m_bytes.size())) return false;
        std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + qsizetype(at));
        return true;
    }
    std::uint64_t size() const override { return std::uint64_t(m_bytes.size()); }
    QString errorText() const override { return {}; }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

} // namespace orvek
