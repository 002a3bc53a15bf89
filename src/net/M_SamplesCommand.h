#pragma once

// The Help menu's "&Download Samples..." command: asks where the samples go (the templates folder
// or a folder the user picks, guarding an existing samples folder there) and runs the download.
namespace M_SamplesCommand
{

// Always true (the command counts as handled), also when the user cancels. A second invocation
// while one runs returns at once.
bool Run();

} // namespace M_SamplesCommand
