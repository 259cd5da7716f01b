# Writes the SHA-256 of the media block BLOCK into OUT as the C++ constant webMediaSha256.
file(SHA256 "${BLOCK}" hash)
file(WRITE "${OUT}.new" "// Generated from ${BLOCK}.\nextern const char webMediaSha256[];\nconst char webMediaSha256[] = \"${hash}\";\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
