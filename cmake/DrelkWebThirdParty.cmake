# Bullet and Recast / Detour for the web build, compiled from the sources that
# third_party/web/fetch-sources unpacks from Debian's archive. Only the parts the engine's
# physics and navigation modules reach are compiled, so a fresh build stays short on a small
# machine; the objects stay in the web build folder, so later builds reuse them.
#
#   drelk_web_bullet(<bullet source folder>)   -> target drelk_web_bullet
#   drelk_web_recast(<recast source folder>)   -> target drelk_web_recast

# Library code is not ours to warn about; it is built as the native packages build it (-O2).
set(DRELK_WEB_THIRD_PARTY_OPTIONS -O2 -w)

function(drelk_web_bullet src)
  if(NOT EXISTS ${src}/src/btBulletDynamicsCommon.h)
    message(FATAL_ERROR "no Bullet sources in ${src} (run third_party/web/fetch-sources)")
  endif()
  # LinearMath, collision and rigid-body dynamics with the constraint solver. Left out: the
  # task scheduler and multi-threaded worlds (the web build runs one thread), articulated
  # bodies, the MLCP solvers, character and vehicle helpers, GImpact.
  file(GLOB LINEAR_MATH ${src}/src/LinearMath/*.cpp)
  file(GLOB_RECURSE COLLISION ${src}/src/BulletCollision/BroadphaseCollision/*.cpp
       ${src}/src/BulletCollision/CollisionDispatch/*.cpp ${src}/src/BulletCollision/CollisionShapes/*.cpp
       ${src}/src/BulletCollision/NarrowPhaseCollision/*.cpp)
  file(GLOB DYNAMICS ${src}/src/BulletDynamics/ConstraintSolver/*.cpp ${src}/src/BulletDynamics/Dynamics/*.cpp)
  set(SOURCES ${LINEAR_MATH} ${COLLISION} ${DYNAMICS})
  list(FILTER SOURCES EXCLUDE REGEX "Mt\\.cpp$")
  add_library(drelk_web_bullet STATIC ${SOURCES})
  target_include_directories(drelk_web_bullet SYSTEM PUBLIC ${src}/src)
  target_compile_options(drelk_web_bullet PRIVATE ${DRELK_WEB_THIRD_PARTY_OPTIONS})
endfunction()

function(drelk_web_recast src)
  if(NOT EXISTS ${src}/Recast/Include/Recast.h)
    message(FATAL_ERROR "no Recast sources in ${src} (run third_party/web/fetch-sources)")
  endif()
  set(PARTS Recast Detour DetourCrowd DetourTileCache)
  set(SOURCES)
  set(INCLUDES)
  foreach(part ${PARTS})
    file(GLOB PART_SOURCES ${src}/${part}/Source/*.cpp)
    list(APPEND SOURCES ${PART_SOURCES})
    list(APPEND INCLUDES ${src}/${part}/Include)
  endforeach()
  add_library(drelk_web_recast STATIC ${SOURCES})
  target_include_directories(drelk_web_recast SYSTEM PUBLIC ${INCLUDES})
  target_compile_options(drelk_web_recast PRIVATE ${DRELK_WEB_THIRD_PARTY_OPTIONS})
endfunction()
