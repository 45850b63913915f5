/*
 * Checks how certificates from a source become a PEM bundle: first the verdict drawn from one list
 * of constraints, then the order and content of the whole bundle, its line layout and the file
 * written to disk. An in-memory source stands in for the system's, so anchors and per-domain
 * settings are plain byte arrays chosen by each test. Bundles are mostly checked by reading them
 * back through the library's own PEM reader, and the last test feeds that format to the file-based
 * source.
 */
#include "SQLClient/TrustedCertificates.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

using namespace orvek;
using Policy = TrustConstraint::Policy;

namespace {

// The bytes are one repeated character, not real DER. The tests need only that different tags or
// sizes compare unequal, since the expected lists are matched byte for byte.
QByteArray cert(char tag, int size = 10) {
    return QByteArray(size, tag);
}

// Answers from its fields alone. A default-made anchorList holds an empty list rather than an
// error, so a test must assign std::unexpected to make reading the anchors fail.
struct FakeSource : CertificateSource {
    std::expected<std::vector<QByteArray>, int> anchorList;
    std::map<TrustDomain, std::vector<QByteArray>> withSettings;
    std::map<std::pair<TrustDomain, QByteArray>, std::optional<std::vector<TrustConstraint>>> settings;

    std::expected<std::vector<QByteArray>, int> anchors() const override { return anchorList; }
    std::optional<std::vector<QByteArray>> certificatesWithSettings(TrustDomain d) const override {
        auto it = withSettings.find(d);
        // A domain with no entry answers nullopt, which the caller can tell apart from a domain
        // that has an empty list.
        if (it == withSettings.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<TrustConstraint>> trustSettings(const QByteArray& der,
                                                              TrustDomain d) const override {
        auto it = settings.find({d, der});
        // A pair never stored and a pair stored as nullopt look the same to the caller: both mean
        // no settings could be had.
        return it == settings.end() ? std::nullopt : it->second;
    }
    // Fills both maps together, so a certificate listed for a domain also has its constraints. A
    // test that wants the two to disagree writes to the maps directly.
    void set(TrustDomain d, const QByteArray& der, std::vector<TrustConstraint> c) {
        withSettings[d].push_back(der);
        settings[{d, der}] = std::move(c);
    }
};

TrustConstraint result(std::int64_t r, Policy p = Policy::any) {
    TrustConstraint c;
    c.result = r;
    c.policy = p;
    return c;
}

} // namespace

TEST(TrustedCertificates, Decision) {
    using D = TrustedCertificates::Decision;
    // Both constraints carry result 3, which alone means deny. Tying one to an application and the
    // other to a policy string must make them not apply, so the pair gives none.
    TrustConstraint app = result(3);
    app.hasApplication = true;
    TrustConstraint host = result(3);
    host.hasPolicyString = true;
    struct Case {
        std::vector<TrustConstraint> constraints;
        D expected;
    };
    // Results 1 and 2 give trust, 3 gives deny, and 4 or 0 decide nothing, so {4, 3} is settled by
    // its second entry. A constraint for another policy is passed over, which is why {3 for other,
    // 1 for ssl} ends in trust.
    const Case cases[] = {
        {{}, D::trust},
        {{TrustConstraint{}}, D::trust}, // no keys: applies, no result
        {{result(1)}, D::trust},
        {{result(2, Policy::ssl)}, D::trust},
        {{result(3)}, D::deny},
        {{result(3, Policy::other)}, D::none},
        {{app, host}, D::none},
        {{result(4), result(0)}, D::none},
        {{result(4), result(3)}, D::deny},
        {{result(3, Policy::other), result(1, Policy::ssl)}, D::trust},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrustedCertificates::trustDecision(c.constraints), c.expected);
}

// The anchors a, b, a, c shrink to a, c: the second a is a duplicate and b is denied by the user.
// The admin's word on e and f is reversed by the user's, so e stays out and f gets in.
TEST(TrustedCertificates, SettingsOverrideAnchorsUserLast) {
    FakeSource source;
    const QByteArray a = cert('a'), b = cert('b'), c = cert('c'), d = cert('d'), e = cert('e'), f = cert('f');
    source.anchorList = std::vector<QByteArray>{a, b, a, c};
    source.set(TrustDomain::user, b, {result(3)});              // denied anchor drops out
    source.set(TrustDomain::user, d, {result(1, Policy::ssl)}); // trusted non-anchor joins after anchors
    source.set(TrustDomain::admin, e, {result(1)});             // admin trusts, user denies
    source.set(TrustDomain::user, e, {result(3)});
    source.set(TrustDomain::admin, f, {result(3)}); // admin denies, user trusts
    source.set(TrustDomain::user, f, {result(2)});
    source.set(TrustDomain::user, c, {result(3, Policy::other)}); // another policy: unchanged
    // Set by hand because set() cannot store nullopt. The next statement lists a for the admin
    // domain all the same, so its settings are asked for and not found, and a must keep its place
    // as an anchor.
    source.settings[{TrustDomain::admin, a}] = std::nullopt;      // unreadable: skipped
    source.withSettings[TrustDomain::admin].push_back(a);
    const auto pem = TrustedCertificates::pemBundle(source);
    ASSERT_TRUE(pem);
    const auto order = TrustedCertificates::certificatesInPem(pem->toUtf8());
    // The order is part of the check: f precedes d although the user domain lists d first; f is
    // also listed by the admin domain.
    EXPECT_EQ(order, (std::vector<QByteArray>{a, c, f, d}));
}

TEST(TrustedCertificates, PemBlockLines) {
    // 100 bytes make 34 groups of three, the last one padded, so 34 * 4 = 136 base64 characters,
    // which wrap as 64 + 64 + 8.
    const QByteArray der(100, '\x5a');
    const QString block = TrustedCertificates::pemBlock(der);
    const QStringList lines = block.split(u'\n');
    ASSERT_EQ(lines.size(), 6); // begin, 64, 64, 8, end, and the empty text after the last line feed
    EXPECT_EQ(lines[0], QStringLiteral("-----BEGIN CERTIFICATE-----"));
    EXPECT_EQ(lines[1].size(), 64);
    EXPECT_EQ(lines[2].size(), 64);
    EXPECT_EQ(lines[3].size(), 8);
    EXPECT_EQ(lines[4], QStringLiteral("-----END CERTIFICATE-----"));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(TrustedCertificates::certificatesInPem(block.toUtf8()), std::vector<QByteArray>{der});
}

TEST(TrustedCertificates, WriteBundle) {
    QTemporaryDir dir;
    FakeSource none;
    none.anchorList = std::vector<QByteArray>{};
    // Neither a nor b exists yet, so the write has to create the whole path. No anchors is not an
    // error: it leaves an empty file.
    const QString folder = dir.filePath(QStringLiteral("a/b"));
    const auto path = TrustedCertificates::writeBundle(folder, none);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, folder + QStringLiteral("/trusted-roots.pem"));
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().isEmpty());

    // Written again under a umask that opens new files to everyone, it is still the owner's alone.
    const mode_t umaskBefore = ::umask(0);
    // The umask belongs to the whole process, so it is put back before any assertion can leave the
    // test early.
    const auto again = TrustedCertificates::writeBundle(folder, none);
    ::umask(umaskBefore);
    ASSERT_TRUE(again);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*again).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    FakeSource broken;
    // A source that fails must give an error carrying its code, and must not leave a bundle behind
    // that would read as an empty list.
    broken.anchorList = std::unexpected(-25300);
    const auto failed = TrustedCertificates::writeBundle(dir.filePath(QStringLiteral("c")), broken);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description(),
              QStringLiteral("Could not read the system's trusted certificates (-25300)."));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c/trusted-roots.pem"))));
}

TEST(TrustedCertificates, SystemBundleReadsEveryCertificate) {
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("bundle.crt"));
    QFile file(bundle);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\n");
    // 70 bytes take 96 base64 characters, so this block spans two lines and the reader has to join
    // them. The 3-byte one further on fits in four characters without padding.
    file.write(TrustedCertificates::pemBlock(cert('x', 70)).toUtf8());
    // Text between blocks and a block whose body is not base64 are both skipped, and the
    // certificate after them must still be found.
    file.write("junk\n-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n");
    file.write(TrustedCertificates::pemBlock(cert('y', 3)).toUtf8());
    // Closing flushes the buffered writes; the source opens the same path on its own and would
    // otherwise miss them.
    file.close();
    const auto anchors = SystemCertificateSource(bundle).anchors();
    ASSERT_TRUE(anchors);
    EXPECT_EQ(*anchors, (std::vector<QByteArray>{cert('x', 70), cert('y', 3)}));
    EXPECT_FALSE(SystemCertificateSource(dir.filePath(QStringLiteral("missing"))).anchors());
}
