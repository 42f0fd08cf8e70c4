#pragma once

#include <QString>
#include <QStringList>
#include <deque>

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
        QString Data;  // standard output, or the error text on failure
        int ExitCode = 1;  // used on failure
    };

    ICommandRunner* Forward = nullptr;
    QStringList Commands;
    // The ErrShow and Silent flag of each recorded command.
    QList<bool> ErrShows;
    QList<bool> Silents;
    std::deque<Reply> Replies;

    void QueueOk(const QString& Output = QString()) { Replies.push_back({true, Output, 0}); }
    void QueueFail(int ExitCode, const QString& ErrText = QString()) {
        Replies.push_back({false, ErrText, ExitCode});
    }

    bool RunCommand(const QString& Command, QString& Data, bool ErrShow, bool Silent) override {
        Commands.append(Command);
        ErrShows.append(ErrShow);
        Silents.append(Silent);
        if (Forward != nullptr) return Forward->RunCommand(Command, Data, ErrShow, Silent);
        Reply r;
        if (!Replies.empty()) {
            r = Replies.front();
            Replies.pop_front();
        }
        if (r.Ok) {
            Data = r.Data;
            return true;
        }
        Data = ErrShow ? QStringLiteral("Error Code") + QString::number(r.ExitCode) +
                             QStringLiteral(": ") + r.Data
                       : QString();
        return false;
    }
};

}  // namespace korvath::test
