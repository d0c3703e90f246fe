#pragma once

namespace velostra::core {

// One setting item of a configuration: holds the item's data, reads it from
// the running system and applies it. Reading and applying are the concrete
// worker's own non-virtual operations; owners only destroy workers through
// this base and ask whether applying needs the elevated token.
class Worker {
public:
    virtual ~Worker() = default;

    // Whether applying the item needs the elevated process token rather than
    // the signed-in user's.
    virtual bool RequireAdministrator() const = 0;
};

}  // namespace velostra::core
