#include "servers/GameServerContract.h"

namespace korvath::GameServer {

std::optional<TPlayerEvent> ParsePlayerEvent(QStringView Line) {
    while (Line.endsWith(QLatin1Char('\n')) || Line.endsWith(QLatin1Char('\r'))) Line.chop(1);
    // The game's log prefix ("[12:00:00] [Server thread/INFO]: ") ends at the
    // first "]: "; a player name never holds a blank, so it cannot hold one.
    const qsizetype prefixEnd = Line.indexOf(QLatin1String("]: "));
    const QStringView message = prefixEnd >= 0 ? Line.mid(prefixEnd + 3) : Line;
    for (const auto& [suffix, kind] : {std::pair{&JoinedSuffix, TPlayerEventKind::Joined},
                                       std::pair{&LeftSuffix, TPlayerEventKind::Left}}) {
        if (!message.endsWith(*suffix, Qt::CaseInsensitive)) continue;
        const QStringView name = message.chopped(suffix->size());
        if (name.isEmpty() || name.contains(QLatin1Char(' '))) return std::nullopt;
        return TPlayerEvent{kind, name.toString()};
    }
    return std::nullopt;
}

}  // namespace korvath::GameServer
