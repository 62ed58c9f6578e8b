# pxkt_build_flags carries the compile and link options of every target that compiles our code:
# the library objects take it directly, and pxkt_core hands it on to whatever links pxkt_core
# (tests, tool, benchmarks, fuzz targets, the Python module), so a sanitizer build instruments
# all of them.
add_library(pxkt_build_flags INTERFACE)
target_compile_features(pxkt_build_flags INTERFACE cxx_std_17)
# Bit-exact results: no contraction into fused multiply-adds, no fast-math, baseline x86-64.
target_compile_options(pxkt_build_flags INTERFACE
  -ffp-contract=off -fno-fast-math -Wall -Wextra
  # The speed figures and the kernels' tuning assume -O2; a later -O wins over the -O3 default.
  $<$<CONFIG:Release>:-O2>)

if(PXKT_SANITIZE)
  target_compile_options(pxkt_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  target_link_options(pxkt_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(PXKT_TSAN)
  target_compile_options(pxkt_build_flags INTERFACE -fsanitize=thread -g)
  target_link_options(pxkt_build_flags INTERFACE -fsanitize=thread)
endif()
if(PXKT_FUZZ)
  target_compile_options(pxkt_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g)
  target_link_options(pxkt_build_flags INTERFACE -fsanitize=address,undefined)
endif()
