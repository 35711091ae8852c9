#pragma once

namespace platform {

// Lists the controls, bars, tables, web view, view controllers and window of this library in the
// class registry, so layouts can name them even when nothing else refers to their code.
void registerScreenClasses();

} // namespace platform
