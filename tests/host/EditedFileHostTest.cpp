#include <gtest/gtest.h>

#include <functional>

#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestText.h"
#include "files/EditedFile.h"
#include "host/HexTransfer.h"

using korvath::test::HostShell;
using korvath::test::Q;

using namespace korvath;

namespace {

const THostPath Work("~/Servers/work");

class EditedFileHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(Q("mkdir ~/Servers/work"));
        Transfer = std::make_unique<THexTransfer>(*Runner);
    }

    // The file's bytes on the host, as hexadecimal text ("missing" when it
    // does not exist), read by a command of its own.
    static QString OnHost(const THostPath& Path) {
        return HostShell(Q("if [ -e ") + Path.Text() + Q(" ]; then xxd -p ") + Path.Text() +
                         Q(" | tr -d '\\n'; else printf missing; fi"));
    }
    static QString Hex(const QByteArray& Bytes) { return QString::fromLatin1(Bytes.toHex()); }
    static void Put(const THostPath& Path, const QByteArray& Bytes) {
        HostShell(Q("printf '%s' '") + Hex(Bytes) + Q("' | xxd -r -p > ") + Path.Text());
    }

    std::unique_ptr<THexTransfer> Transfer;
};

}  // namespace

// A file loads split on every kind of break and saves with line feeds only,
// ending with one; the saved bytes are what the next save is checked against.
TEST_F(EditedFileHost, LoadsAndSavesWithTheLineRules) {
    const THostPath path = Work.Child(Q("notes.txt"));
    Put(path, "one\r\ntwo\rthree");
    TEditedFile file(*Transfer, path);
    ASSERT_TRUE(file.LoadFile()) << file.LoadError().toStdString();
    EXPECT_EQ(SplitEditorLines(file.Text()), (QStringList{Q("one"), Q("two"), Q("three")}));
    test::ScriptedPrompts prompts;
    ASSERT_TRUE(file.SaveFile(SplitEditorLines(file.Text()), prompts));
    EXPECT_EQ(OnHost(path), Hex("one\ntwo\nthree\n"));
    // No question: the file is what this document wrote.
    ASSERT_TRUE(file.SaveFile({Q("one"), Q("2"), Q("")}, prompts));
    EXPECT_EQ(OnHost(path), Hex("one\n2\n"));
    EXPECT_TRUE(prompts.Calls.empty());

    // A file just created empty is edited from an empty box.
    const THostPath created = Work.Child(Q("new.txt"));
    HostShell(Q("touch ") + created.Text());
    TEditedFile fresh(*Transfer, created);
    fresh.StartEmpty();
    ASSERT_TRUE(fresh.SaveFile({Q("first")}, prompts));
    EXPECT_EQ(OnHost(created), Hex("first\n"));
}

// What cannot be edited as text opens with the reason and is never written
// over.
TEST_F(EditedFileHost, RefusesWhatItCouldNotRead) {
    HostShell(
        Q("cd ~/Servers/work && mkdir folder && printf 'a\\0b' > nul.bin && "
          "printf 'caf\\351\\n' > latin1.txt && printf 'secret\\n' > locked.txt && "
          "chmod 000 locked.txt && head -c 8388609 /dev/zero | tr '\\0' a > large.txt && "
          "head -c 8388608 /dev/zero | tr '\\0' b > limit.txt"));
    const struct {
        const char* Name;
        const char* Why;
    } cases[] = {
        {"missing.txt", "it does not exist"},
        {"folder", "it is a folder"},
        {"nul.bin", "it is not text (it holds a NUL byte)"},
        {"latin1.txt", "it is not text (it holds bytes that are not UTF-8)"},
        {"locked.txt", "it cannot be read (permission denied)"},
        {"large.txt", "it is larger than 8 MB, the most the editor opens"},
    };
    for (const auto& c : cases) {
        const THostPath path = Work.Child(Q(c.Name));
        const QString before = OnHost(path);
        TEditedFile file(*Transfer, path);
        EXPECT_FALSE(file.LoadFile()) << c.Name;
        EXPECT_EQ(file.LoadError(), Q(c.Why)) << c.Name;
        EXPECT_FALSE(file.Readable());
        test::ScriptedPrompts prompts;
        prompts.QueueOk();
        EXPECT_FALSE(file.SaveFile({Q("over")}, prompts)) << c.Name;
        ASSERT_EQ(prompts.Calls.size(), 1U) << c.Name;
        EXPECT_EQ(prompts.Calls[0].Title, Q("Could not save file"));
        EXPECT_TRUE(prompts.Calls[0].Text.endsWith(Q(c.Why) + Q(".")))
            << prompts.Calls[0].Text.toStdString();
        EXPECT_EQ(OnHost(path), before) << c.Name;
    }
    // Exactly at the limit still opens.
    TEditedFile limit(*Transfer, Work.Child(Q("limit.txt")));
    EXPECT_TRUE(limit.LoadFile()) << limit.LoadError().toStdString();
    EXPECT_EQ(limit.Text().size(), EditorMaxBytes);
}

// A save the host refuses is reported with its reason and changes nothing.
TEST_F(EditedFileHost, ReportsAFailedSave) {
    HostShell(Q("mkdir ~/Servers/work/shut"));
    const THostPath path = Work.Child(Q("shut")).Child(Q("file.txt"));
    Put(path, "kept\n");
    TEditedFile file(*Transfer, path);
    ASSERT_TRUE(file.LoadFile());
    // The new content goes into a new file beside the old one: a folder that
    // takes no new file fails the save.
    HostShell(Q("chmod 555 ~/Servers/work/shut"));
    test::ScriptedPrompts prompts;
    prompts.QueueOk();
    EXPECT_FALSE(file.SaveFile({Q("lost")}, prompts));
    HostShell(Q("chmod 755 ~/Servers/work/shut"));
    ASSERT_EQ(prompts.Calls.size(), 1U);
    EXPECT_EQ(prompts.Calls[0].Title, Q("Could not save file"));
    EXPECT_EQ(prompts.Calls[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(prompts.Calls[0].Text.startsWith(Q("file.txt could not be saved: ")));
    EXPECT_TRUE(prompts.Calls[0].Text.contains(Q("Permission denied")))
        << prompts.Calls[0].Text.toStdString();
    EXPECT_EQ(OnHost(path), Hex("kept\n"));
    // Once the folder takes files again the same document saves.
    EXPECT_TRUE(file.SaveFile({Q("now")}, prompts));
    EXPECT_EQ(OnHost(path), Hex("now\n"));
}

// A change made on the host after the file was read is asked about: No keeps
// it; Yes replaces exactly what the question was about, and a change made
// while the question showed is asked about again.
TEST_F(EditedFileHost, AsksBeforeWritingOverAChangeOnTheHost) {
    const THostPath path = Work.Child(Q("shared.txt"));
    Put(path, "mine\n");
    TEditedFile file(*Transfer, path);
    ASSERT_TRUE(file.LoadFile());
    Put(path, "theirs\n");

    test::ScriptedPrompts prompts;
    prompts.QueueNo();
    EXPECT_FALSE(file.SaveFile({Q("ours")}, prompts));
    EXPECT_EQ(OnHost(path), Hex("theirs\n"));
    ASSERT_EQ(prompts.Calls.size(), 1U);
    EXPECT_EQ(prompts.Calls[0].Title, Q("File changed on the host"));
    EXPECT_EQ(prompts.Calls[0].Text,
              Q("shared.txt was changed on the host since it was opened here. Save anyway and "
                "replace that change with yours?"));
    EXPECT_EQ(prompts.Calls[0].Buttons, TMsgButtons::YesNo);

    // Another change arrives while the question shows.
    struct TChangingPrompts final : IPrompts {
        std::function<void(int)> OnQuestion;
        int Questions = 0;
        TMsgResult MessageBox(const QString&, const QString&, TMsgKind, TMsgButtons) override {
            OnQuestion(++Questions);
            return TMsgResult::Yes;
        }
        std::optional<QString> InputBox(const QString&, const QString&, const QString&,
                                        bool) override {
            return std::nullopt;
        }
        QStringList OpenFiles(const QString&, const QString&, bool, const QString&) override {
            return {};
        }
        std::optional<QString> SaveFile(const QString&, const QString&, const QString&) override {
            return std::nullopt;
        }
        void SetClipboardText(const QString&) override {}
    } changing;
    changing.OnQuestion = [&](int Question) {
        if (Question == 1) Put(path, "theirs again\n");
    };
    EXPECT_TRUE(file.SaveFile({Q("ours")}, changing));
    EXPECT_EQ(changing.Questions, 2);
    EXPECT_EQ(OnHost(path), Hex("ours\n"));

    // A file deleted meanwhile is asked about in those words.
    HostShell(Q("rm ") + path.Text());
    prompts.Calls.clear();
    prompts.QueueYes();
    EXPECT_TRUE(file.SaveFile({Q("back")}, prompts));
    ASSERT_EQ(prompts.Calls.size(), 1U);
    EXPECT_EQ(prompts.Calls[0].Text, Q("shared.txt was deleted on the host since it was opened "
                                       "here. Save it again with your text?"));
    EXPECT_EQ(OnHost(path), Hex("back\n"));
}

// A name that a shell would split, expand or take as an option is read and
// written as it is.
TEST_F(EditedFileHost, HostileNameIsTakenLiterally) {
    const QString name = Q("-n it's \"$(touch pwned)\" `id`\nline.txt");
    const THostPath path = Work.Child(name);
    Put(path, "x\r\n");
    TEditedFile file(*Transfer, path);
    ASSERT_TRUE(file.LoadFile()) << file.LoadError().toStdString();
    EXPECT_EQ(file.Text(), Q("x\r\n"));
    test::ScriptedPrompts prompts;
    ASSERT_TRUE(file.SaveFile({Q("y"), Q("")}, prompts));
    EXPECT_EQ(OnHost(path), Hex("y\n"));
    // One file in the folder, and nothing ran.
    EXPECT_EQ(HostShell(Q("find ~/Servers/work -mindepth 1 -printf x; echo; "
                          "find ~ -name pwned | wc -l")),
              Q("x\n0\n"));
}
