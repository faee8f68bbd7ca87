#pragma once
// Orders the pairs by percentage, refills the grid with one row per table,
// has the grid write the web page and starts its upload.
#include <string>
#include <vector>

#include "platform/grid/grid.h"
#include "platform/transfer/transfer.h"
#include "session/session_state.h"

namespace tallix {

inline constexpr const char* kTemplatePath = "C:\\Bridgemate\\SPOOLTEMPL.HTM";
inline constexpr const char* kPagePath = "C:\\Bridgemate\\RankingTable.htm";
// The live page's data, beside the page, and the live page's own files.
inline constexpr const char* kLivePath = "C:\\Bridgemate\\ranking.json";
inline constexpr const char* kLiveAssets[] = {"live.html", "live.css", "live.js"};
// Where the page goes on the server, from the login folder.
inline constexpr const char* kPageRemoteName = "www/RankingTable.htm";

// `template_host_path` and `page_host_path` are the two files above on this
// host; `caption` the window caption the page shows. FillRankingGrid then
// PublishPage.
void ShowRankings(SessionState& s, Grid& grid, Transfer& inet, const std::string& caption,
                  const std::string& template_host_path, const std::string& page_host_path);

// Orders the pairs and refills the grid, one row per table.
void FillRankingGrid(SessionState& s, Grid& grid);
// Orders the pairs (NSRankOrder, EWRankOrder) and gives the grid's rows, one
// per table, as tab-separated texts.
std::vector<std::string> RankingRows(SessionState& s);
// Replaces the grid's rows, redrawn once.
void ShowRows(Grid& grid, const std::vector<std::string>& rows);
// Has the grid write the page and starts its upload. `two_fields` tells the
// template which lists the halves hold; `held` what the page says of
// standings held back ("" when none are).
void PublishPage(const Grid& grid, Transfer& inet, bool two_fields, const std::string& caption,
                 const std::string& template_host_path, const std::string& page_host_path,
                 const std::string& held = {});
// The page of a room: every section's rows under its heading, from the same
// template; `caption` is the page's own.
void PublishSectionsPage(const Grid& grid, Transfer& inet,
                         const std::vector<Grid::PageSection>& sections, const std::string& caption,
                         const std::string& template_host_path, const std::string& page_host_path,
                         const std::string& held = {});

}  // namespace tallix
