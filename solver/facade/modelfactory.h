#pragma once
// How the solver facade creates the objects whose classes belong to the model driver, the
// zone grid and the MPI decomposition.  Those subsystems register their constructors here
// when they are loaded; the facade never names their classes.  An empty hook means the
// object cannot be made: the facade then answers as it does without a model, a grid or a
// decomposition.

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class IDomainInterComm;
class IGlobal;
class IMPIDomain;
class IZoneGrid;

struct ModelFactory {
    // A new running model reporting to output (the driver's Global); it registers itself as
    // the process-wide current model and throws kavoro::Exception when one is registered.
    using CreateModel = IGlobal* (*)(kavoro::IKernelOutput* output);
    // Makes model the process-wide current model (null clears the slot).
    using SetCurrentModel = void (*)(IGlobal* model);
    // A new, empty relaxation zone grid.
    using CreateZoneGrid = IZoneGrid* (*)();
    // The rectangular decomposition of the model box (m) with counts chosen automatically.
    using CreateAutoDomain = IMPIDomain* (*)(double length, double width, double height);
    // The rectangular decomposition with nx, ny, nz processes along the axes.
    using CreateDomain = IMPIDomain* (*)(int nx, int ny, int nz, double length, double width, double height);
    // The ghost-node communicator of a domain; it refers to the domain without owning it.
    using CreateGhostCommunicator = IDomainInterComm* (*)(IMPIDomain* domain);

    static CreateModel createModel;
    static SetCurrentModel setCurrentModel;
    static CreateZoneGrid createZoneGrid;
    static CreateAutoDomain createAutoDomain;
    static CreateDomain createDomain;
    static CreateGhostCommunicator createGhostCommunicator;
};

} // namespace voduzavavedur
