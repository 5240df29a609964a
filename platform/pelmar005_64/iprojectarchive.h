#pragma once
// The engine's part of the project file of the program that loaded it: an engine that keeps
// something there offers this interface (IProgram::offer), and the program hands it the
// project's archive in each of its passes while it holds the engine's data.

namespace kavoro {

class IArchive;

class IProjectArchive {
public:
    // Saves, restores or remaps the engine's project items, as archive's pass says.
    virtual void archiveProject(IArchive& archive) = 0;

protected:
    ~IProjectArchive() = default;
};

} // namespace kavoro
