#pragma once

// Profile mathematics: free, pure functions of the namespace Algos.
// Each family lives in its own header; this one only names the namespace.
namespace Algos {
}
