#pragma once
// Where an unquoted word ends in the lenient JSON texts (the secrets file's
// reader and the client's tokener read the same rule).
namespace plat {

// The characters that end an unquoted word: , : ] } / \ " [ { ; = # and the
// control characters (below 32).
inline bool EndsBareWord(char32_t c) {
    switch (c) {
        case ',':
        case ':':
        case ']':
        case '}':
        case '/':
        case '\\':
        case '"':
        case '[':
        case '{':
        case ';':
        case '=':
        case '#':
            return true;
        default:
            return c < 32;
    }
}

}  // namespace plat
