// The mesh layer's place among the director's services: the skeleton and
// mesh managers, made with the director, ticked at the system priority and
// released at its end (skeletons first).
#pragma once

namespace kite {
namespace mesh {

// Fills the director's skeleton and mesh slots; call before making the
// director.
void RegisterWithDirector();

}  // namespace mesh
}  // namespace kite
