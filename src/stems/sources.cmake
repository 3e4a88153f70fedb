target_sources(quilven_core PRIVATE
)
