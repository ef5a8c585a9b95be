/*
 * Parses channel descriptions of the form "Name:Unit:Count" and maps an ECU model number to that
 * model's fixed list of such descriptions. The parser fills as many fields as the text has parts;
 * the lookup returns an empty span for any model it does not list.
 */
#include "ChannelTables.h"
#include "LoggerRecords.h"

#include <charconv>

// For "Boost:kPa:2" this gives Name "Boost", Unit "kPa" and Count 2. "Boost:kPa" sets only Name
// and Unit. A count with trailing text, such as "2x" or "2:9", gives 0.
TChannelEntry SplitChannelEntry(std::string_view entry)
{
    TChannelEntry e;
    const size_t first = entry.find(':');
    e.Name = entry.substr(0, first);
    if (first == std::string_view::npos) return e;
    const std::string_view rest = entry.substr(first + 1);
    const size_t second = rest.find(':');
    e.Unit = rest.substr(0, second);
    if (second == std::string_view::npos) return e;
    const std::string_view count = rest.substr(second + 1);
    int n = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    e.Count = (ec == std::errc() && end == count.data() + count.size()) ? n : 0;
    return e;
}

std::span<const std::string_view> ECUChannelTable(int ecumodel)
{
    switch (ecumodel) {
    case Kestrel: return KestrelChannelList;
    case Osprey: return OspreyChannelList;
    case JOT70: return JOT70ChannelList;
    case JOT80: return JOT80ChannelList;
    case JOT140: return JOT140ChannelList;
    case JOT160: return JOT160ChannelList;
    case JOT180: return JOT180ChannelList;
    case HTCANV2: return HTCANV2ChannelList;
    case OBDIICAN: return OBDIICANChannelList;
    // An empty span means callers see no channels for unknown models.
    default: return {};
    }
}
