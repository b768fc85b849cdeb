# Which engine classes (and the analysis library) the shared drivers
# (TagExercise, ProfileExercise, AnalysisExercise) can use. The engine is completed class by class; a driver part is compiled in
# once its class exists. The engine's source glob re-runs CMake when a class
# is added, so these definitions (and the objects that use them) follow.
set(GAMUTRY_ENGINE_PARTS)
set(_engine ${CMAKE_SOURCE_DIR}/engine)
if(EXISTS ${_engine}/csICCProfile.h)
  list(APPEND GAMUTRY_ENGINE_PARTS EXERCISE_HAS_PROFILE)
endif()
if(EXISTS ${_engine}/csICCmftTag.h AND EXISTS ${_engine}/csICCmftInterpolator.h)
  list(APPEND GAMUTRY_ENGINE_PARTS EXERCISE_HAS_LUT)
endif()
if(EXISTS ${_engine}/csICCparaTag.h)
  list(APPEND GAMUTRY_ENGINE_PARTS EXERCISE_HAS_PARA)
endif()
if(EXISTS ${_engine}/csICCmlucTag.h AND EXISTS ${_engine}/csICCpseqTag.h
   AND EXISTS ${_engine}/csICCpsidTag.h)
  list(APPEND GAMUTRY_ENGINE_PARTS EXERCISE_HAS_SEQUENCE)
endif()
if(EXISTS ${_engine}/csICCProfileConverter.h)
  list(APPEND GAMUTRY_ENGINE_PARTS EXERCISE_HAS_CONVERTER)
endif()
unset(_engine)
# The headless computations of the analysis tabs (analysis/, no Qt).
if(TARGET analysis)
  list(APPEND GAMUTRY_ENGINE_PARTS EXERCISE_HAS_ANALYSIS)
endif()
