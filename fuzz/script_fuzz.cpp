// The scripted mode's reader of input events: any bytes as a QUILLMAR_INPUT file, read
// but not run.

#include "drivers/headless/scripted.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using drv::ScriptStep;

void check(bool holds) {
    if (!holds)
        std::abort();
}

// Whatever a script says, the driver is asked for nothing beyond the bounds.
void checkBounds(const ScriptStep& step) {
    switch (step.kind) {
    case ScriptStep::Kind::Click:
    case ScriptStep::Kind::DoubleClick:
    case ScriptStep::Kind::RightClick:
    case ScriptStep::Kind::Mouse:
        check(step.column >= 0 && step.column < drv::kScriptMaxColumns && step.row >= 0 &&
              step.row < drv::kScriptMaxRows);
        break;
    case ScriptStep::Kind::Resize:
        check(step.size.columns >= 1 && step.size.columns <= drv::kScriptMaxColumns &&
              step.size.rows >= 1 && step.size.rows <= drv::kScriptMaxRows);
        break;
    case ScriptStep::Kind::Wait:
        check(step.ms <= drv::kScriptMaxWaitMs);
        break;
    case ScriptStep::Kind::Text:
        check(step.text.size() <= drv::kScriptMaxLineBytes);
        break;
    case ScriptStep::Kind::Snapshot:
        check(step.text == "screen" || step.text == "attributes");
        break;
    case ScriptStep::Kind::Key:
        check(step.key != 0);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptStep> steps;
    std::string error;
    if (drv::parseScript(script, steps, error)) {
        for (const ScriptStep& step : steps)
            checkBounds(step);
        return 0;
    }
    // The message names a line of the script and quotes at most that line.
    check(error.starts_with("line "));
    long line = std::strtol(error.c_str() + 5, nullptr, 10);
    check(line >= 1 && size_t(line) <= size_t(std::count(script.begin(), script.end(), '\n')) + 1);
    check(error.size() <= drv::kScriptMaxLineBytes + 200);
    return 0;
}
