#pragma once
// Names of the dataset's resolution-domain and depletion-domain pages and groups, shared by
// the reader and the writer.  They are part of the file format (the built-in template and
// every stored dataset use them), so they never change.

namespace voduzavavedur::datasetkeys {

inline constexpr char kResolutionPage[] = "resolution specification page";
// One resolution domain; the same group inside a resolution list, numbered "<group> <n>".
inline constexpr char kResolutionGroup[] = "resolution specification";
// The resolution domains of a simulation sequence or of a batch step.
inline constexpr char kResolutionList[] = "batch resolution specification";
inline constexpr char kDepletionPage[] = "depletion specification page";
inline constexpr char kDepletionGroup[] = "depletion specification";
// The group of a list page that the page's new groups are copied from.
inline constexpr char kPrototype[] = "prototype";

} // namespace voduzavavedur::datasetkeys
