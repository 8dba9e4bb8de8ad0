#pragma once

namespace vdx {

struct DisplayOptions;
struct Settings;
class Prompts;
class TableEditor;
class Workspace;

/// What the pages of the options dialog are a view of: the one settings object, the workspace's
/// tables and rules, the display options of the grids, and the editors of the three tables the
/// pages edit (shared, so that a row edited on one page is the row every page shows).
struct OptionsContext {
    Settings& settings;
    Workspace& ws;
    DisplayOptions& display;
    Prompts& prompts;
    TableEditor& filters;
    TableEditor& prices;
    TableEditor& hosts;
};

} // namespace vdx
