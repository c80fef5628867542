// The administrator password is kept as a salted hash and checked exactly as
// typed: no trimming, no case folding, no number conversion.
#include <sodium.h>

#include <QTest>
#include <optional>

#include "AdminPassword.h"

using corvane::hashAdminPassword;
using corvane::verifyAdminPassword;

namespace {

// How the stored value of a case is made.
enum class Stored { HashOf, Nothing, RawText };

}  // namespace

// Lets QVariant carry the enum, which the test table's columns and QFETCH need. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Stored)

class TestAdminPassword : public QObject {
    Q_OBJECT

private slots:
    // Each row gives its values in the order of the columns added here, and verify fetches them by
    // the same names and types.
    void verify_data() {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("accepted");
        // 254 times p and one Q make 255 characters, with a last one that occurs nowhere else, so
        // a check that cut the text short would show.
        const QString max255 = QString(254, u'p') + u'Q';

        QTest::newRow("same text") << Stored::HashOf << "Secret1"
                                   << "Secret1" << true;
        QTest::newRow("other letter case") << Stored::HashOf << "Secret1"
                                           << "secret1" << false;
        QTest::newRow("trailing space") << Stored::HashOf << "Secret1"
                                        << "Secret1 " << false;
        QTest::newRow("leading space") << Stored::HashOf << "Secret1"
                                       << " Secret1" << false;
        QTest::newRow("spaces kept as typed") << Stored::HashOf << " Secret1 "
                                              << " Secret1 " << true;
        // Read as numbers, both texts would be 123; the pair of rows tests this in both
        // directions.
        QTest::newRow("0123 is not 123") << Stored::HashOf << "0123"
                                         << "123" << false;
        QTest::newRow("123 is not 0123") << Stored::HashOf << "123"
                                         << "0123" << false;
        QTest::newRow("0123 as typed") << Stored::HashOf << "0123"
                                       << "0123" << true;
        QTest::newRow("Chinese") << Stored::HashOf << "管理员密码"
                                 << "管理员密码" << true;
        QTest::newRow("Chinese, one character off") << Stored::HashOf << "管理员密码"
                                                    << "管理员秘码" << false;
        QTest::newRow("255 characters") << Stored::HashOf << max255 << max255 << true;
        // Differs from the stored text only in the letter case of character 255.
        QTest::newRow("255 characters, last one off")
            << Stored::HashOf << max255 << max255.left(254) + u'q' << false;
        QTest::newRow("255 characters, prefix")
            << Stored::HashOf << max255 << max255.left(254) << false;
        // An empty password is a password like any other: it has a hash, and only an empty entry
        // matches it.
        QTest::newRow("empty hash, empty entry") << Stored::HashOf << ""
                                                 << "" << true;
        QTest::newRow("empty hash, a space") << Stored::HashOf << ""
                                             << " " << false;
        QTest::newRow("empty hash, a text") << Stored::HashOf << ""
                                            << "123456" << false;
        // Without a stored value even an empty entry is refused, unlike with the hash of an empty
        // text. The storedText of these rows is not used.
        QTest::newRow("no stored value, empty entry") << Stored::Nothing << ""
                                                      << "" << false;
        QTest::newRow("no stored value, a text") << Stored::Nothing << ""
                                                 << "123456" << false;
        // Entry and stored value are equal here, yet refused: a stored text counts only as a hash
        // and is not compared directly.
        QTest::newRow("plain text stored") << Stored::RawText << "123456"
                                           << "123456" << false;
        QTest::newRow("empty text stored") << Stored::RawText << ""
                                           << "" << false;
        // Begins like a real hash but has no valid salt and digest, so it must be refused and not
        // taken for an empty password.
        QTest::newRow("broken hash") << Stored::RawText << "$argon2id$v=19$m=65536,t=2,p=1$garbage"
                                     << "" << false;
        // 500 characters are more than crypto_pwhash_STRBYTES, the room libsodium allows for a
        // hash.
        QTest::newRow("long garbage") << Stored::RawText << QString(500, u'$') << "x" << false;
        QTest::newRow("Chinese garbage") << Stored::RawText << "密码"
                                         << "密码" << false;
    }
    // For Stored::Nothing neither branch applies and value stays empty, which is the case of a
    // password that was never set.
    void verify() {
        QFETCH(Stored, stored);
        QFETCH(QString, storedText);
        QFETCH(QString, entry);
        QFETCH(bool, accepted);
        std::optional<QString> value;
        if (stored == Stored::HashOf) value = hashAdminPassword(storedText);
        if (stored == Stored::RawText) value = storedText;
        QCOMPARE(verifyAdminPassword(value, entry), accepted);
    }

    void hashIsArgon2idWithInteractiveLimits() {
        const QString hash = hashAdminPassword(QStringLiteral("123456"));
        QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
        // Strictly less, because crypto_pwhash_STRBYTES counts the closing zero byte as well.
        QVERIFY(hash.size() < static_cast<qsizetype>(crypto_pwhash_STRBYTES));
        QVERIFY(!hash.contains(QStringLiteral("123456")));
        // Gives 0 only when the string is a valid hash made with exactly these limits; other
        // limits give 1 and an unreadable string -1. The hash is plain ASCII, so toLatin1 loses
        // nothing.
        QCOMPARE(crypto_pwhash_str_needs_rehash(hash.toLatin1().constData(),
                                                crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
                 0);
    }

    // Each hash gets its own random salt, so equal passwords cannot be told from equal stored
    // values. Both still verify, as the salt is part of the stored string.
    void twoHashesOfOneTextDiffer() {
        const QString first = hashAdminPassword(QStringLiteral("123456"));
        const QString second = hashAdminPassword(QStringLiteral("123456"));
        QVERIFY(first != second);
        QVERIFY(verifyAdminPassword(first, QStringLiteral("123456")));
        QVERIFY(verifyAdminPassword(second, QStringLiteral("123456")));
    }
};

// Runs the tests without a GUI, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestAdminPassword)
#include "tst_adminpassword.moc"
