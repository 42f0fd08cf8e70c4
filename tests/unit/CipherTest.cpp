/*
 * Checks the hex stream cipher and the login key built on it. EncryptString turns text into two
 * uppercase hex digits per UTF-8 byte, and each cipher byte feeds the key for the next one.
 * DecryptString reverses that, BuildPassword turns a password into a key, and MakeLoginKey and
 * ParseLoginKey carry host, user, password and port through the cipher under LoginKeyCipherKey.
 * The tests pin exact bytes, round trips over many texts and keys, and which malformed inputs are
 * refused.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "access/Cipher.h"
#include "access/Credentials.h"

using namespace korvath;

namespace {
const QChar CR(u'\r');

bool IsUpperHex(const QString& S) {
    // Accepts only an even count of uppercase hex digits, so the empty string also matches.
    static const QRegularExpression re(QStringLiteral("^(?:[0-9A-F]{2})*$"));
    return re.match(S).hasMatch();
}
}  // namespace

TEST(Cipher, KnownBytesFollowTheKeyStream) {
    // "Hi" with key 0x1234: c1 = 0x48 ^ 0x12 = 0x5A; k = (0x5A + 0x1234) * 14814 + 6386
    // = 70372886 = 0xCE16 (mod 65536); c2 = 0x69 ^ 0xCE = 0xA7.
    EXPECT_EQ(EncryptString(QStringLiteral("Hi"), 0x1234), QStringLiteral("5AA7"));
    // Only the low 16 bits of the key count.
    EXPECT_EQ(EncryptString(QStringLiteral("Hi"), 0x7'0001'1234), QStringLiteral("5AA7"));
    // Key 0xFFFF: c1 = 0x41 ^ 0xFF = 0xBE; c + k = 0x100BD wraps to 0xBD before the
    // multiplication: k = 0xBD * 14814 + 6386 = 0xD1D8 (mod 65536); c2 = 0x41 ^ 0xD1 = 0x90.
    EXPECT_EQ(EncryptString(QStringLiteral("AA"), 0xFFFF), QStringLiteral("BE90"));
    // Text is enciphered as UTF-8: "é" is two bytes.
    EXPECT_EQ(EncryptString(QStringLiteral("é"), 0x1234), QStringLiteral("D11D"));
    EXPECT_EQ(DecryptString(QStringLiteral("5AA7"), 0x1234), QStringLiteral("Hi"));
}

TEST(Cipher, RoundTripsAnyText) {
    const QString texts[] = {
        QString(),
        QStringLiteral("plain ascii"),
        QStringLiteral("Grüße, Привет, 日本語, 🎮"),
        QStringLiteral("line\r\nbreaks\rand\ttabs:;=#\"'"),
    };
    // Covers zero, a key wider than 16 bits and a negative key, so the round trip must hold for
    // any int64 value.
    const int64_t keys[] = {0, 1, 0xFFFF, 0x10000, 1234567890123, -5};
    for (const QString& text : texts)
        for (int64_t key : keys) {
            const QString enc = EncryptString(text, key);
            EXPECT_TRUE(IsUpperHex(enc)) << enc.toStdString();
            // Two hex digits per UTF-8 byte; for example, "é" is two bytes and so gives four
            // digits.
            EXPECT_EQ(enc.size(), text.toUtf8().size() * 2);
            EXPECT_EQ(DecryptString(enc, key), text) << key;
            // Decryption must also accept lowercase hex.
            EXPECT_EQ(DecryptString(enc.toLower(), key), text) << key;
        }
}

TEST(Cipher, DecryptReadsOnlyWholeHexPairs) {
    // Six hex digits for three bytes, so the cases below add a seventh digit or damage one of the
    // pairs.
    const QString enc = EncryptString(QStringLiteral("abc"), 77);
    struct Case {
        const char* Name;
        QString Input;
        QString Expected;
    };
    // A lone trailing character is dropped whatever it is, but any pair holding something other
    // than an ASCII hex digit makes the whole result empty.
    const Case cases[] = {
        {"odd last digit ignored", enc + QLatin1Char('7'), QStringLiteral("abc")},
        {"odd last non-hex ignored", enc + QLatin1Char('x'), QStringLiteral("abc")},
        {"mixed case", enc.left(2).toLower() + enc.mid(2), QStringLiteral("abc")},
        {"letter G", enc.left(4) + QStringLiteral("G0"), QString()},
        {"blank", QLatin1Char(' ') + enc.mid(1), QString()},
        {"non-ASCII letter whose upper case is hex",
         QString(QChar(0xFB00)) + QLatin1Char('0') + enc.mid(2), QString()},  // "ﬀ" -> "FF"
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(DecryptString(c.Input, 77), c.Expected) << c.Name;
}

TEST(Cipher, BuildPasswordSumsCodeUnits) {
    EXPECT_EQ(BuildPassword(QString()), 0);
    EXPECT_EQ(BuildPassword(QStringLiteral("AB")), 65 + 66);
    EXPECT_EQ(BuildPassword(QStringLiteral("🎮")), 0xD83C + 0xDFAE);  // two UTF-16 units

    // Reordered characters, and any other text whose sum agrees modulo 65536,
    // open what the password enciphered.
    const QString secret = QStringLiteral("rules for lobby");
    const QString password = QStringLiteral("s3cr€t");
    const QString enc = EncryptString(secret, BuildPassword(password));
    QString shifted = QStringLiteral("zz");
    // Adding 65536 keeps rest positive. For example, "zz" sums to 244 and "s3cr€t" to 8859, so
    // rest is 74151 and the added code unit is 74151 % 65536 = 8615.
    const int64_t rest = BuildPassword(password) - BuildPassword(shifted) + 65536;
    shifted += QChar(static_cast<char16_t>(rest % 65536));
    for (const QString& other : {QStringLiteral("t€rc3s"), QStringLiteral("3sc€rt"), shifted}) {
        ASSERT_NE(other, password);
        EXPECT_EQ(BuildPassword(other) % 65536, BuildPassword(password) % 65536);
        EXPECT_EQ(DecryptString(enc, BuildPassword(other)), secret) << other.toStdString();
    }
    // A different code-unit sum gives a different key, so the secret does not come back.
    EXPECT_NE(DecryptString(enc, BuildPassword(QStringLiteral("secret"))), secret);
}

TEST(LoginKey, RoundTripsCredentials) {
    const TCredentials cases[] = {
        {QStringLiteral("mc.example.org"), 22, QStringLiteral("dizavurez"), QStringLiteral("pw")},
        {QStringLiteral("10.0.0.7"), 65535, QStringLiteral("Jürgen"),
         QStringLiteral("pässwörd 🔑;=#")},
        {QString(), 0, QString(), QString()},
    };
    for (const TCredentials& c : cases) {
        // The third case checks that empty fields and port 0 still round-trip.
        const QString key = MakeLoginKey(c);
        EXPECT_TRUE(IsUpperHex(key));
        // The plain text is host, user, password and decimal port, joined by CR.
        EXPECT_EQ(key, EncryptString(c.Host + CR + c.Username + CR + c.Password + CR +
                                         QString::number(c.Port),
                                     LoginKeyCipherKey));
        // Lowercase digits and an odd trailing digit are ignored by DecryptString, so these must
        // parse to the same credentials.
        for (const QString& typed : {key, key.toLower(), key + QLatin1Char('F')}) {
            TCredentials read;
            ASSERT_TRUE(ParseLoginKey(typed, read)) << typed.toStdString();
            EXPECT_EQ(read, c);
        }
    }
}

TEST(LoginKey, InvalidKeysLeaveCredentialsUnchanged) {
    const auto key = [](const QString& Plain) { return EncryptString(Plain, LoginKeyCipherKey); };
    const TCredentials before{QStringLiteral("keep"), 2022, QStringLiteral("me"),
                              QStringLiteral("as is")};
    struct Case {
        const char* Name;
        QString Key;
        bool Valid;
        TCredentials Expected;
    };
    // Only the first four fields are read, and the port must be all decimal digits within 0 to
    // 65535. Every refused key must leave the credentials exactly as they were.
    const Case cases[] = {
        {"fifth field ignored",
         key(QStringLiteral("h\ru\rp\r2200\rextra")),
         true,
         {QStringLiteral("h"), 2200, QStringLiteral("u"), QStringLiteral("p")}},
        {"port digits then a letter", key(QStringLiteral("h\ru\rp\r22a")), false, before},
        {"port beyond 16 bits", key(QStringLiteral("h\ru\rp\r65536")), false, before},
        {"negative port", key(QStringLiteral("h\ru\rp\r-1")), false, before},
        {"empty port", key(QStringLiteral("h\ru\rp\r")), false, before},
        {"three fields", key(QStringLiteral("h\ru\r22")), false, before},
        {"not hexadecimal", QStringLiteral("XYZ0"), false, before},
        {"empty key", QString(), false, before},
        {"wrong cipher key", EncryptString(QStringLiteral("h\ru\rp\r22"), LoginKeyCipherKey + 1),
         false, before},
    };
    for (const Case& c : cases) {
        TCredentials creds = before;
        EXPECT_EQ(ParseLoginKey(c.Key, creds), c.Valid) << c.Name;
        EXPECT_EQ(creds, c.Expected) << c.Name;
    }
}
