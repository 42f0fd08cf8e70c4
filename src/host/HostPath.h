#pragma once

#include <QString>
#include <cstddef>
#include <optional>

namespace korvath {

// A path on the host as one shell word, ready to be put into a command. There
// are only two ways to make one: a path written into the code as a string
// literal (the fixed paths of HostPaths), and names appended to a path or typed
// by a user, which the type escapes itself with FixFileName. So no name from a
// user, a catalogue line or a listing can reach a command unescaped.
class THostPath final {
public:
    // A path written into the code; it starts with "~/" or "/" and is sent as
    // it is, so that the shell expands "~".
    template <std::size_t N>
    THostPath(const char (&Literal)[N])  // NOLINT(google-explicit-constructor)
        : THostPath(QString::fromLatin1(Literal, N - 1), true) {}

    // A path a user typed (for example on the command line), escaped with
    // FixFileName: a leading "~/" stays expandable and a leading "-" becomes
    // "./-". Nothing for an empty path, which names no file.
    static std::optional<THostPath> Typed(const QString& Path);

    // This path with Name appended as one more component, escaped. A "/" goes
    // between them unless this path already ends with one.
    THostPath Child(const QString& Name) const;
    // This path with Suffix appended to its last component, escaped (for
    // example an extension).
    THostPath WithSuffix(const QString& Suffix) const;

    // The path as a shell word.
    const QString& Text() const { return FText; }
    // The last component as it was given, unescaped, a trailing "/" ignored.
    const QString& Name() const { return FName; }

    bool operator==(const THostPath& Other) const { return FText == Other.FText; }

private:
    THostPath(QString Text, bool Fixed);

    QString FText;
    QString FName;
};

}  // namespace korvath
