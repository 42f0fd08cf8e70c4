/*
 * Tests login storage on the real file system. SettingsFolder creates the settings folder two
 * levels deep. WriteLogin and ReadLogin keep host, port, user and password in a [Login] section of
 * an INI file. TIniFile edits keys while keeping all other content, and SetPassword and
 * GetPassword keep a bare password file. Every file holding a secret must end up readable by its
 * owner only. Temporary folders keep the tests apart, and TUmask and Mode let the permission test
 * fix the process umask and read the resulting bits back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "access/IniFile.h"
#include "access/LoginFiles.h"

using namespace korvath;

namespace {

QByteArray ReadBytes(const QString& Path) {
    QFile f(Path);
    // "<missing>" stands for a file that cannot be opened, so a comparison fails visibly instead
    // of matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    // A fatal assertion inside a void helper returns from the helper only, not from the calling
    // test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// The process umask for the length of a test.
class TUmask final {
public:
    // umask returns the previous mask, which the destructor puts back; with copying deleted, the
    // mask is restored exactly once.
    explicit TUmask(mode_t Mask) : FSaved(umask(Mask)) {}
    ~TUmask() { umask(FSaved); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FSaved;
};

// The permission bits of a file or folder in octal, or "missing".
std::string Mode(const QString& Path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so the bits read are those of the entry itself.
    if (lstat(QFile::encodeName(Path).constData(), &st) != 0) return "missing";
    // Masking with 07777 keeps permission, setuid, setgid and sticky bits and drops the file type;
    // 0700 is 448, printed in base 8 as "700" and given a leading "0".
    return "0" + QString::number(st.st_mode & 07777, 8).toStdString();
}

}  // namespace

TEST(SettingsFolder, CreatesBothLevels) {
    QTemporaryDir root;
    // The path comes back with a trailing slash, so a file name can be appended directly.
    const QString folder = SettingsFolder(root.path());
    EXPECT_EQ(folder, root.path() + QStringLiteral("/VelmoraSoftware/Korvath/"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(SettingsFolder(root.path()), folder);  // an existing folder is fine

    // The default lies in the user's generic data folder.
    qputenv("XDG_DATA_HOME", root.path().toUtf8() + "/xdg");
    const QString byDefault = SettingsFolder();
    // The variable is removed at once so that later tests see the user's real setting.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(byDefault, root.path() + QStringLiteral("/xdg/VelmoraSoftware/Korvath/"));
    EXPECT_TRUE(QDir(byDefault).exists());
}

TEST(LoginIni, WritesKeysInOrderAndReadsEveryValueBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("login.ini"));
    // Leading and trailing spaces, ';', '#', '=', quotes and non-ASCII text are written raw after
    // "Key=" and read back unchanged, with no quoting and no trimming of the value.
    const TCredentials written{QStringLiteral(" host;with=odd#chars "), 2222,
                               QStringLiteral("\"quoted\" 'user'"),
                               QStringLiteral("  pässwörd ;#=[Login] 日本 ")};
    ASSERT_TRUE(WriteLogin(path, written));
    EXPECT_EQ(ReadBytes(path), QByteArray("[Login]\n"
                                          "Host= host;with=odd#chars \n"
                                          "Port=2222\n"
                                          "Username=\"quoted\" 'user'\n"
                                          "Password=  pässwörd ;#=[Login] 日本 \n"));
    TCredentials read;
    ReadLogin(path, read);
    EXPECT_EQ(read, written);

    // Writing again replaces the values in place.
    const TCredentials second{QStringLiteral("h2"), 22, QStringLiteral("u2"), QString()};
    ASSERT_TRUE(WriteLogin(path, second));
    EXPECT_EQ(ReadBytes(path), QByteArray("[Login]\nHost=h2\nPort=22\nUsername=u2\nPassword=\n"));

    // A line break cannot live in a plain line: refused, file untouched.
    TCredentials broken = second;
    // A line feed would start a new line that reads as another key, so WriteLogin returns false
    // and the file still holds the second credentials.
    broken.Password = QStringLiteral("a\nHost=evil");
    EXPECT_FALSE(WriteLogin(path, broken));
    TCredentials again;
    ReadLogin(path, again);
    EXPECT_EQ(again, second);
}

TEST(LoginIni, ReadsHandWrittenFilesAndKeepsWhatIsMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("login.ini"));
    // ReadLogin changes only the fields the file supplies, so every case starts from these old
    // values.
    const TCredentials before{QStringLiteral("old"), 2022, QStringLiteral("olduser"),
                              QStringLiteral("oldpw")};
    struct Case {
        const char* Name;
        QByteArray File;
        TCredentials Expected;
    };
    // Section and key names match in any case, a BOM and ';' or '#' lines are skipped, and only
    // keys inside [Login] count. The first '=' splits key from value, and spaces around the key go
    // while those after '=' stay: "  host = h" gives " h". A rejected port leaves the old port
    // while the other keys still apply.
    const Case cases[] = {
        {"only Host",
         "[Login]\r\nHost=new.example\r\n",
         {QStringLiteral("new.example"), 2022, QStringLiteral("olduser"), QStringLiteral("oldpw")}},
        {"hand-written with comments, other sections, case and BOM",
         "\xEF\xBB\xBF; saved by hand\n[Other]\nHost=wrong\n\n[login]\n# note\n"
         "  host = h\nPORT= 2200 \nUsername=u\nPassword=p=q\n[Later]\nPassword=wrong\n",
         {QStringLiteral(" h"), 2200, QStringLiteral("u"), QStringLiteral("p=q")}},
        {"port not a whole number",
         "[Login]\nPort=22a\nUsername=\n",
         {QStringLiteral("old"), 2022, QString(), QStringLiteral("oldpw")}},
        {"port beyond 16 bits", "[Login]\nPort=70000\n", before},
        {"no Login section", "Host=x\n[Other]\nHost=y\n", before},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.File);
        TCredentials creds = before;
        ReadLogin(path, creds);
        EXPECT_EQ(creds, c.Expected) << c.Name;
    }

    TCredentials creds = before;
    // A file that does not exist leaves every field as it was.
    ReadLogin(dir.filePath(QStringLiteral("missing.ini")), creds);
    EXPECT_EQ(creds, before);
}

TEST(LoginIni, KeepsOtherContentWhenWriting) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accesslogin.dat"));
    WriteBytes(path, "; keep me\n[Login]\nHash=ABCD\nPassword=old\n\n[Other]\nX=1\n");
    TIniFile ini(path);
    // "password" matches the existing "Password" line and keeps its spelling. A new key goes after
    // the last key of its section, before the blank line, and a new section is appended after a
    // blank line.
    EXPECT_TRUE(ini.WriteString(QStringLiteral("Login"), QStringLiteral("password"),
                                QStringLiteral("new")));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("Login"), QStringLiteral("Username"),
                                QStringLiteral("John")));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("Third"), QStringLiteral("Y"), QStringLiteral("2")));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(path), QByteArray("; keep me\n[Login]\nHash=ABCD\nPassword=new\n"
                                          "Username=John\n\n[Other]\nX=1\n\n[Third]\nY=2\n"));
}

TEST(PasswordFile, IsPlainUtf8WithoutBomOrLineEnd) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(GetPassword(folder), QString());  // missing file

    // Tab, quote and INI-like characters are kept byte for byte, since the file is not parsed as
    // INI.
    const QString pw = QStringLiteral("pä ss\t;=#\"");
    ASSERT_TRUE(SetPassword(folder, pw));
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("password.dat")), pw.toUtf8());
    EXPECT_EQ(GetPassword(folder), pw);

    ASSERT_TRUE(SetPassword(folder, QString()));  // overwritten, not deleted
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("password.dat")), QByteArray());
    EXPECT_EQ(GetPassword(folder), QString());
}

// The settings folder and the files that hold secrets are the owner's alone
// under the usual umask 022, and a looser one is tightened when next saved.
TEST(SecretFiles, AreTheOwnersAlone) {
    // Under umask 022, new folders would normally come out 0755 and new files 0644, so the checks
    // below show that the code narrows them itself.
    const TUmask mask(022);
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString folder = SettingsFolder(data);
    // All three levels are 0700, the data folder that SettingsFolder had to create included.
    for (const QString& level : {data, data + QStringLiteral("/VelmoraSoftware"),
                                 data + QStringLiteral("/VelmoraSoftware/Korvath")})
        EXPECT_EQ(Mode(level), "0700") << level.toStdString();

    // A folder made before is narrowed to its owner.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // Calling SettingsFolder again narrows the 0755 folder back to 0700.
    EXPECT_EQ(SettingsFolder(data), folder);
    EXPECT_EQ(Mode(folder), "0700");

    const TCredentials creds{QStringLiteral("host"), 22, QStringLiteral("user"),
                             QStringLiteral("host pw")};
    struct Case {
        QString Name;
        std::function<bool()> Save;
        QByteArray Holds;  // part of what the file holds afterwards
    };
    const Case cases[] = {
        {LoginIniName, [&] { return WriteLogin(folder + LoginIniName, creds); },
         "Password=host pw"},
        {AccessLoginName,
         [&] {
             return WriteAccountLogin(folder + AccessLoginName, QStringLiteral("KEY"),
                                      QStringLiteral("carla"), QStringLiteral("c-pw"));
         },
         "Password=c-pw"},
        {PasswordFileName, [&] { return SetPassword(folder, QStringLiteral("file pw")); },
         "file pw"},
    };
    for (const Case& c : cases) {
        // Each save runs once on a fresh path and once over an old 0644 file, and both must come
        // out 0600 with the new content.
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(c.Name.toStdString() + (existing ? " over a 0644 file" : " new"));
            const QString path = folder + c.Name;
            QFile::remove(path);
            if (existing) {
                WriteBytes(path, "old");
                ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
            }
            ASSERT_TRUE(c.Save());
            EXPECT_EQ(Mode(path), "0600");
            EXPECT_TRUE(ReadBytes(path).contains(c.Holds));
        }
    }
    // Nothing but the three files is left behind in the folder.
    QStringList names{LoginIniName, AccessLoginName, PasswordFileName};
    // Sorted to match entryList's name order; an extra entry, such as a temporary file left by a
    // save, would fail the comparison.
    names.sort();
    EXPECT_EQ(
        QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        names);
}
