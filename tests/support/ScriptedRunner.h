#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "host/CommandRunner.h"

namespace korvath::test {

// Records every command. With Forward set it passes each command on (to count
// the commands of an operation that runs on the real host); otherwise it
// answers from the queue of replies, which is how tests pin command strings and
// inject faults.
class ScriptedRunner final : public ICommandRunner {
public:
    struct Reply {
        bool Ok = true;
        QString Data;      // standard output, or the error output on failure
        int ExitCode = 1;  // used on failure
        bool TransportFailed = false;
    };

    ICommandRunner* Forward = nullptr;
    QStringList Commands;
    // The ErrShow and Silent flag of each recorded command. A command run for
    // its structured result gets its error in any case: its ErrShow is true.
    QList<bool> ErrShows;
    QList<bool> Silents;
    std::deque<Reply> Replies;

    void QueueOk(const QString& Output = QString()) { Replies.push_back({true, Output, 0}); }
    void QueueFail(int ExitCode, const QString& ErrText = QString()) {
        Replies.push_back({false, ErrText, ExitCode});
    }
    // The connection fails: the runner's exit code -1 with the failure's message.
    void QueueTransportFailure(const QString& Message) {
        Replies.push_back({false, Message, -1, true});
    }

    TCommandResult Execute(const QString& Command, const TRunOptions& Options) override {
        Commands.append(Command);
        ErrShows.append(FErrShow.value_or(true));
        FErrShow.reset();
        Silents.append(Options.Silent);
        if (Forward != nullptr) return Forward->Execute(Command, Options);
        Reply r;
        if (!Replies.empty()) {
            r = Replies.front();
            Replies.pop_front();
        }
        TCommandResult result;
        result.TransportFailed = r.TransportFailed;
        if (r.Ok) {
            result.ExitCode = 0;
            if (Options.Form == TOutputForm::Bytes)
                result.OutputBytes = r.Data.toUtf8();
            else
                result.Output = r.Data;
        } else {
            result.ExitCode = r.ExitCode;
            result.ErrOutput = r.Data;
        }
        return result;
    }
    bool RunCommand(const QString& Command, QString& Data, bool ErrShow, bool Silent) override {
        FErrShow = ErrShow;
        return ICommandRunner::RunCommand(Command, Data, ErrShow, Silent);
    }
    bool RunCommandBytes(const QString& Command, QByteArray& Data, bool ErrShow,
                         bool Silent) override {
        FErrShow = ErrShow;
        return ICommandRunner::RunCommandBytes(Command, Data, ErrShow, Silent);
    }

private:
    // The ErrShow of the adapter call under way, if any.
    std::optional<bool> FErrShow;
};

}  // namespace korvath::test
