/*
 * Registers two director services, skeletons first and then meshes. Each service's start makes a
 * new manager, and its end releases the object it is given, doing nothing for null.
 */
#include "kite/mesh/MeshLayer.h"

#include "kite/CCEngineServices.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"

namespace kite {
namespace mesh {

void RegisterWithDirector() {
    CCEngineService skeletons;
    skeletons.start = [](CCDirector*) -> CCObject* { return new CCSkeleton3DManager(); };
    skeletons.end = [](CCObject* object) {
        if (object) object->release();
    };
    CCRegisterEngineService(kCCServiceSkeletons, skeletons);

    CCEngineService meshes;
    meshes.start = [](CCDirector*) -> CCObject* { return new CCMeshManager(); };
    meshes.end = [](CCObject* object) {
        if (object) object->release();
    };
    CCRegisterEngineService(kCCServiceMeshes, meshes);
}

}  // namespace mesh
}  // namespace kite
