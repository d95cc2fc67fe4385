# Writes OUT with the day of the build (UTC, or SOURCE_DATE_EPOCH when set, for reproducible
# builds); an unchanged file keeps its time stamp, so only a new day rebuilds what includes it.
string(TIMESTAMP day "%Y-%m-%d" UTC)
file(CONFIGURE OUTPUT "${OUT}" CONTENT "#define TARNWICK_BUILD_DATE \"${day}\"\n")
