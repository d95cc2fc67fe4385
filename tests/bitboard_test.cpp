// Attack tables, slider look-ups, pawn tables of the three pawn kinds, and the basic
// bitboard operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

#include "bitboard.h"
#include "board.h"
#include "square.h"

#include "test_support.h"

namespace {

using namespace test_support;

// Files and ranks are checked apart because a square number alone hides wrapping: one step east of
// h1 (7) would be 8, which is a2, while file 8 is refused here.
int on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Reference slider: walk each direction up to and including the first occupied square.
bitboard_t slide(int s, bitboard_t occ, const int (*dirs)[2], int n)
{
    bitboard_t set = 0;
    for (int i = 0; i < n; i++) {
        // The walk starts one step away from s, so the occupancy bit of s itself has no influence
        // on the result. The "own square occupied" case and the random slider test depend on that.
        int f = (s & 7) + dirs[i][0], r = (s >> 3) + dirs[i][1];
        while (on_board(f, r)) {
            int t = f + 8 * r;
            set |= 1ull << t;
            // The bit is set before this test, so the blocker belongs to the set whatever stands
            // there. A rook on a1 with blockers on a4 and d1 gets a2, a3, a4 and b1, c1, d1, and
            // nothing behind them.
            if (occ & (1ull << t)) break;
            f += dirs[i][0];
            r += dirs[i][1];
        }
    }
    return set;
}

// Each pair is a file step and a rank step. Both direction tables must keep four entries, since
// the reference sliders and the between test walk exactly four.
const int ROOK_DIRS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int BISHOP_DIRS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
const int KNIGHT_JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

bitboard_t ref_rook(int s, bitboard_t occ) { return slide(s, occ, ROOK_DIRS, 4); }
bitboard_t ref_bishop(int s, bitboard_t occ) { return slide(s, occ, BISHOP_DIRS, 4); }

bitboard_t ref_knight(int s)
{
    bitboard_t set = 0;
    for (const auto& j : KNIGHT_JUMPS) {
        // From a1 only the jumps (1,2) and (2,1) stay on the board, giving b3 (1 + 8 * 2 = 17) and
        // c2 (2 + 8 * 1 = 10); the other six have a negative file or rank.
        int f = (s & 7) + j[0], r = (s >> 3) + j[1];
        if (on_board(f, r)) set |= 1ull << (f + 8 * r);
    }
    return set;
}

// Squares at Chebyshev distance 1..max (or 0..max with the square itself), optionally only
// orthogonal or only diagonal ones.
enum line_e { ANY, ORTHOGONAL, DIAGONAL };
// Tests all 64 squares by their offset from s instead of stepping outwards, so no edge handling is
// needed. Occupancy plays no part: a square two steps away is in the set even when the one between
// is occupied, which is what the captain and lieutenant are compared with.
bitboard_t ref_area(int s, int max, bool with_self, line_e line)
{
    bitboard_t set = 0;
    for (int t = 0; t < 64; t++) {
        int df = (t & 7) - (s & 7), dr = (t >> 3) - (s >> 3);
        int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
        // The larger of the two offsets is the number of king steps: from a1 to b3 the offsets are
        // 1 and 2, so the distance is 2.
        int d = adf > adr ? adf : adr;
        if (d > max || (d == 0 && !with_self)) continue;
        // A square is off the rank and file of s only when both offsets are non-zero, so s itself
        // passes this test and is governed by with_self alone.
        if (line == ORTHOGONAL && df != 0 && dr != 0) continue;
        // From a1 with max 2 this keeps b2 (1,1) and c3 (2,2) and drops b3 (1,2).
        if (line == DIAGONAL && adf != adr) continue;
        set |= 1ull << t;
    }
    return set;
}

bitboard_t ref_king(int s) { return ref_area(s, 1, false, ANY); }

// Attack set of each piece type from the reference helpers (pawn types from the tables, as
// those are checked separately below).
bitboard_t ref_piece(int type, int s, bitboard_t occ)
{
    // The compound pieces are unions of the simple references, so a general gets the rook lines
    // plus the king's diagonal steps. The two pawn types read the global tables and therefore
    // follow the kinds given to the latest attack_init call.
    switch (type) {
        case PAWN:
            return pawn_attacks[s];
        case KNIGHT:
            return ref_knight(s);
        case BISHOP:
            return ref_bishop(s, occ);
        case ROOK:
            return ref_rook(s, occ);
        case QUEEN:
            return ref_rook(s, occ) | ref_bishop(s, occ);
        case KING:
            return ref_king(s);
        case HOPLITE:
            return hoplite_attacks[s];
        case LIEUTENANT:
            return ref_area(s, 2, false, DIAGONAL);
        case CAPTAIN:
            return ref_area(s, 2, false, ORTHOGONAL);
        case GENERAL:
            return ref_rook(s, occ) | ref_king(s);
        case WARLORD:
            return ref_bishop(s, occ) | ref_knight(s);
        case SKING:
            return ref_king(s);
        case ROOK_KNIGHT:
            return ref_rook(s, occ) | ref_knight(s);
        // A type without a case is expected to attack nothing. When a new piece type with attacks
        // is added, AttackFunctionsOfEveryType fails until the type has a case here.
        default:
            return 0;
    }
}

// A small xorshift generator, independent of the engine's own.
struct test_random_t {
    // Must be seeded with a non-zero value, because shifts and exclusive-ors turn zero into zero
    // for good. The tests use fixed seeds, so a failing round comes back on the next run.
    uint64_t state;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Rebuilds the attack tables before each test that uses it. The tables are global and the plain
// pawn table tests leave other pawn kinds in them, so without this the results would depend on the
// order in which the tests run.
class AttackTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        attack_init(pawn_orthodox, pawn_hoplite);
        init_square_names(8, 8);
    }
};

TEST(Bitboard, PopcountAndLowestSquare)
{
    struct {
        bitboard_t set;
        // The lowest square of an empty set is 64, one past h8, so it cannot be mistaken for a
        // real square.
        int count, lowest;
    } cases[] = {
        {0, 0, 64},
        {1, 1, 0},
        {1ull << 63, 1, 63},
        {~0ull, 64, 0},
        {0x8000000000000001ull, 2, 0},
        {0x00000000ffff0000ull, 16, 16},
        {0x5555555555555555ull, 32, 0},
        {0xaaaaaaaaaaaaaaaaull, 32, 1},
        {0xff00000000000000ull, 8, 56},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(popcount(c.set), c.count) << std::hex << c.set;
        EXPECT_EQ(lowest_square(c.set), c.lowest) << std::hex << c.set;
    }
    test_random_t rng{0x9e3779b97f4a7c15ull};
    for (int i = 0; i < 2000; i++) {
        // Each bit survives the AND of two random words with a chance of one in four, which leaves
        // about 16 squares; odd rounds replace the set with a single word of about 32.
        bitboard_t b = rng.next() & rng.next();  // sparser sets as well
        if (i & 1) b = rng.next();
        int n = 0, low = 64;
        // Counting down makes the last hit the lowest square, so low needs no comparison. For an
        // empty set it keeps its starting value of 64, the same answer lowest_square has to give.
        for (int s = 63; s >= 0; s--)
            if (b & (1ull << s)) {
                n++;
                low = s;
            }
        ASSERT_EQ(popcount(b), n) << std::hex << b;
        ASSERT_EQ(lowest_square(b), low) << std::hex << b;
    }
}

TEST(Bitboard, SquareBitsAndMasks)
{
    // The test builds no tables first, so square_bit must already hold its values when the body
    // starts.
    for (int s = 0; s < 64; s++) EXPECT_EQ(square_bit[s], 1ull << s);
    for (int i = 0; i < 8; i++) {
        // Ranks are whole bytes and files are every eighth bit: rank_mask(1) is 0xff00, a2 to h2,
        // and file_mask(1) has bit 1 of each byte, b1 to b8.
        EXPECT_EQ(rank_mask(i), 0xffull << (8 * i));
        EXPECT_EQ(file_mask(i), 0x0101010101010101ull << i);
    }
}

TEST(Squares, NamesFollowFileAndRank)
{
    init_square_names(8, 8);
    for (int s = 0; s < 64; s++) {
        // Square 28 has file 28 & 7 = 4 and rank 28 >> 3 = 3, which gives "e4". The third element
        // ends the string for the comparisons below.
        char expected[3] = {static_cast<char>('a' + (s & 7)), static_cast<char>('1' + (s >> 3)), 0};
        ASSERT_NE(square_names[s], nullptr);
        EXPECT_STREQ(square_names[s], expected);
        EXPECT_STREQ(square_name(s), expected);
    }
    // The name table is larger than an eight by eight board; the entries past h8 have to stay
    // null.
    for (int s = 64; s < 128; s++) EXPECT_EQ(square_names[s], nullptr) << s;
    // Rebuilding frees the old names and fills the table again.
    init_square_names(8, 8);
    EXPECT_STREQ(square_names[E4], "e4");
    EXPECT_STREQ(square_names[H8], "h8");
}

TEST_F(AttackTables, LineMasks)
{
    // Diagonals are numbered by rank - file + 7: h1 gives 0 - 7 + 7 = 0, the long diagonal from a1
    // gives 7 and a8 gives 14. Anti-diagonals are numbered by file + rank, from 0 at a1 to 14 at
    // h8.
    EXPECT_EQ(diagonal_mask[7], squares({"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
    EXPECT_EQ(diagonal_mask[0], squares({"h1"}));
    EXPECT_EQ(diagonal_mask[14], squares({"a8"}));
    EXPECT_EQ(anti_diagonal_mask[7], squares({"a8", "b7", "c6", "d5", "e4", "f3", "g2", "h1"}));
    EXPECT_EQ(anti_diagonal_mask[0], squares({"a1"}));
    EXPECT_EQ(anti_diagonal_mask[14], squares({"h8"}));
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        EXPECT_TRUE(diagonal_mask[r - f + 7] & square_bit[s]);
        EXPECT_TRUE(anti_diagonal_mask[f + r] & square_bit[s]);
    }
}

TEST_F(AttackTables, SliderCases)
{
    // The table is local to the test body because one expected value is read from rook_empty,
    // which has to be ready before the cases are built. In the h1 case a8 lies on the bishop's own
    // diagonal but behind g2, so it must not show up in the result.
    struct {
        const char* what;
        bool rook;
        const char* from;
        bitboard_t occ, expected;
    } cases[] = {
        {"rook a1, empty board", true, "a1", 0,
         squares({"a2", "a3", "a4", "a5", "a6", "a7", "a8", "b1", "c1", "d1", "e1", "f1", "g1", "h1"})},
        {"rook a1, blockers a4 d1", true, "a1", squares({"a4", "d1"}), squares({"a2", "a3", "a4", "b1", "c1", "d1"})},
        {"rook h8, blockers h7 g8", true, "h8", squares({"h7", "g8"}), squares({"h7", "g8"})},
        {"rook e4, own square occupied", true, "e4", squares({"e4"}), rook_empty[sq("e4")]},
        {"rook d5, blockers all around", true, "d5", squares({"d6", "d4", "c5", "e5"}),
         squares({"d6", "d4", "c5", "e5"})},
        {"bishop d4, blocker f6", false, "d4", squares({"f6"}),
         squares({"e5", "f6", "c5", "b6", "a7", "c3", "b2", "a1", "e3", "f2", "g1"})},
        {"bishop a8, empty board", false, "a8", 0, squares({"b7", "c6", "d5", "e4", "f3", "g2", "h1"})},
        {"bishop h1, blocker g2", false, "h1", squares({"g2", "a8"}), squares({"g2"})},
        {"bishop e1, blockers d2 h4", false, "e1", squares({"d2", "h4"}), squares({"d2", "f2", "g3", "h4"})},
    };
    for (const auto& c : cases) {
        int s = sq(c.from);
        bitboard_t got = c.rook ? rook_attacks(s, c.occ) : bishop_attacks(s, c.occ);
        // Comparing the text forms makes a failure print the two sets as text instead of two large
        // numbers.
        EXPECT_EQ(set_text(got), set_text(c.expected)) << c.what;
    }
    // Seven squares up the file and seven along the rank. The next check makes sure that g7, just
    // behind the blocker on f6, is not reached.
    EXPECT_EQ(popcount(rook_attacks(A1, 0)), 14);
    EXPECT_FALSE(bishop_attacks(D4, squares({"f6"})) & square_bit[G7]);
}

// Kindergarten look-ups against the loop-based slider for random occupancies, dense and sparse.
TEST_F(AttackTables, SlidersMatchLoopReference)
{
    test_random_t rng{0x2545f4914f6cdd1dull};
    for (int i = 0; i < 20000; i++) {
        bitboard_t occ = rng.next();
        // Varies the density: about 32 occupied squares in the default case, 16 after one AND, 8
        // after two and 48 after the OR. Sparse boards test long rays, dense ones early blockers.
        switch (i % 4) {
            case 1:
                occ &= rng.next();
                break;
            case 2:
                occ &= rng.next() & rng.next();
                break;
            case 3:
                occ |= rng.next();
                break;
            default:
                break;
        }
        int s = static_cast<int>(rng.next() & 63);
        // Puts the slider's own square into the occupancy, which must not alter the attacks. As 5
        // and 4 share no factor, this falls on each of the four densities in turn.
        if (i % 5 == 0) occ |= square_bit[s];
        ASSERT_EQ(rook_attacks(s, occ), ref_rook(s, occ)) << "rook " << s << " occ " << std::hex << occ;
        ASSERT_EQ(bishop_attacks(s, occ), ref_bishop(s, occ)) << "bishop " << s << " occ " << std::hex << occ;
    }
    // The random rounds are unlikely to hit the two extremes, so they are checked on each square:
    // an empty board gives the longest rays, a full one cuts each ray after a single square.
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(rook_attacks(s, 0), ref_rook(s, 0)) << s;
        EXPECT_EQ(bishop_attacks(s, 0), ref_bishop(s, 0)) << s;
        EXPECT_EQ(rook_attacks(s, ~0ull), ref_rook(s, ~0ull)) << s;
        EXPECT_EQ(bishop_attacks(s, ~0ull), ref_bishop(s, ~0ull)) << s;
    }
}

TEST_F(AttackTables, LeaperAndAreaCases)
{
    struct {
        const char* what;
        // The between rows fix its contract: both end squares are included, as in c2, d3, e4, f5,
        // and the set is empty when the squares share no line (a1 and b3) or are the same.
        bitboard_t got, expected;
    } cases[] = {
        {"knight a1", knight_attacks[A1], squares({"b3", "c2"})},
        {"knight h8", knight_attacks[H8], squares({"g6", "f7"})},
        {"knight b2", knight_attacks[B2], squares({"a4", "c4", "d3", "d1"})},
        {"king h8", king_attacks[H8], squares({"g8", "g7", "h7"})},
        {"king a4", king_attacks[A4], squares({"a5", "b5", "b4", "b3", "a3"})},
        {"captain a1", captain_moves[A1], squares({"a2", "a3", "b1", "c1"})},
        {"captain d4", captain_moves[D4], squares({"d5", "d6", "d3", "d2", "c4", "b4", "e4", "f4"})},
        {"lieutenant a1", lieutenant_moves[A1], squares({"b2", "c3"})},
        {"lieutenant h2", lieutenant_moves[H2], squares({"g3", "f4", "g1"})},
        {"ferz e1", ferz_steps[E1], squares({"d2", "f2"})},
        {"sideways a4", sideways_step[A4], squares({"b4"})},
        {"sideways h4", sideways_step[H4], squares({"g4"})},
        {"sideways d8", sideways_step[D8], squares({"c8", "e8"})},
        {"between a1 h8", between[A1][H8], diagonal_mask[7]},
        {"between a1 b3", between[A1][B3], 0},
        {"between e4 e4", between[E4][E4], 0},
        {"between h1 a1", between[H1][A1], RANK_1_BB},
        {"between c2 f5", between[C2][F5], squares({"c2", "d3", "e4", "f5"})},
        {"between g2 b7", between[G2][B7], squares({"g2", "f3", "e4", "d5", "c6", "b7"})},
        {"between d7 d6", between[D7][D6], squares({"d7", "d6"})},
    };
    for (const auto& c : cases) EXPECT_EQ(set_text(c.got), set_text(c.expected)) << c.what;
    // Unlike king_attacks, king_area2 contains its own square. At a1 the board edge leaves three
    // files by three ranks, 9 squares; at e4 the full five by five, 25.
    EXPECT_EQ(popcount(king_area2[A1]), 9);
    EXPECT_TRUE(king_area2[A1] & square_bit[A1]);
    EXPECT_EQ(popcount(king_area2[E4]), 25);
}

TEST_F(AttackTables, LeaperTablesMatchReferenceOnEverySquare)
{
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(knight_attacks[s], ref_knight(s)) << s;
        EXPECT_EQ(king_attacks[s], ref_king(s)) << s;
        EXPECT_EQ(king_area2[s], ref_area(s, 2, true, ANY)) << s;
        EXPECT_EQ(captain_moves[s], ref_area(s, 2, false, ORTHOGONAL)) << s;
        EXPECT_EQ(lieutenant_moves[s], ref_area(s, 2, false, DIAGONAL)) << s;
        EXPECT_EQ(ferz_steps[s], ref_area(s, 1, false, DIAGONAL)) << s;
        EXPECT_EQ(rook_empty[s], ref_rook(s, 0)) << s;
        EXPECT_EQ(bishop_empty[s], ref_bishop(s, 0)) << s;
        // Indexed by the attacked square: the union of the empty-board rook and bishop lines and
        // the knight jumps, so a square outside it cannot hold an attacker of s.
        EXPECT_EQ(attacker_reach[s], ref_rook(s, 0) | ref_bishop(s, 0) | ref_knight(s)) << s;
        // Masking the four orthogonal neighbours with the own rank leaves the left and right ones:
        // b4 alone for a4, c8 and e8 for d8.
        bitboard_t side = ref_area(s, 1, false, ORTHOGONAL) & rank_mask(s >> 3);
        EXPECT_EQ(sideways_step[s], side) << s;
    }
}

// Every piece type's attack operation, through both the inline switch and attack_fn.
TEST_F(AttackTables, AttackFunctionsOfEveryType)
{
    test_random_t rng{0x853c49e6748fea9bull};
    for (int i = 0; i < 3000; i++) {
        bitboard_t occ = rng.next() & rng.next();
        int s = static_cast<int>(rng.next() & 63);
        for (int t = 0; t < PIECE_TYPES; t++) {
            // The function table and the switch are separate routes to the same attacks. Testing
            // both for each type catches one being changed, or the order of attack_fn shifting,
            // without the other.
            ASSERT_EQ(attack_fn[t](s, occ), ref_piece(t, s, occ)) << "type " << t << " on " << s;
            ASSERT_EQ(piece_attacks(t, s, occ), ref_piece(t, s, occ)) << "type " << t << " on " << s;
        }
    }
    // Every attacker stands in attacker_reach of the square it attacks.
    for (int s = 0; s < 64; s++)
        for (int t = 0; t < PIECE_TYPES; t++)
            for (bitboard_t a = piece_attacks(t, s, 0); a;) {
                // pop_lowest also removes the square from the set, and that is what ends the loop.
                int target = pop_lowest(a);
                // The indices swap roles here: s is the attacker and target selects the table
                // entry. The empty board suffices because blockers only shorten slider attacks, so
                // no occupancy adds a square. The pawn types are covered for the fixture's kinds
                // only.
                ASSERT_TRUE(attacker_reach[target] & square_bit[s]) << "type " << t << " " << s << "->" << target;
            }
}

TEST_F(AttackTables, BetweenMatchesReferenceAndIsSymmetric)
{
    for (int s = 0; s < 64; s++)
        for (int t = 0; t < 64; t++) {
            bitboard_t expected = 0;
            // A square paired with itself must give the empty set, not the square alone, so
            // expected stays 0.
            if (s != t) {
                for (const auto* dirs : {ROOK_DIRS, BISHOP_DIRS})
                    for (int i = 0; i < 4; i++) {
                        // The ray starts with s and grows by a square per step, so on reaching t
                        // it holds both ends and everything between them.
                        bitboard_t ray = square_bit[s];
                        int f = (s & 7) + dirs[i][0], r = (s >> 3) + dirs[i][1];
                        while (on_board(f, r)) {
                            ray |= square_bit[f + 8 * r];
                            if (f + 8 * r == t) {
                                expected = ray;
                                // Leaves only the while loop. The remaining directions are still
                                // walked but cannot overwrite the answer, since two directions
                                // from s have no square in common.
                                break;
                            }
                            f += dirs[i][0];
                            r += dirs[i][1];
                        }
                    }
            }
            ASSERT_EQ(between[s][t], expected) << s << " " << t;
            // Callers may pass the two squares in either order, so the reversed entry has to match
            // as well.
            ASSERT_EQ(between[s][t], between[t][s]) << s << " " << t;
        }
}

struct pawn_case_t {
    const char* what;
    // Points at a whole 64-entry table, which is read when the case is checked and not when it is
    // built. The cases must therefore be checked before another attack_init call changes the pawn
    // kinds.
    const bitboard_t* table;
    const char* from;
    bitboard_t expected;
};

void check_pawn_cases(const pawn_case_t* cases, int n)
{
    for (int i = 0; i < n; i++)
        EXPECT_EQ(set_text(cases[i].table[sq(cases[i].from)]), set_text(cases[i].expected))
            << cases[i].what << " " << cases[i].from;
}

TEST(PawnTables, Orthodox)
{
    // The first argument sets the kind of the white pawns and fills the pawn_ tables, the second
    // that of the black ones and fills the hoplite_ tables, even when neither side has hoplites.
    // Pushes hold single steps only; the double step is in its own table and exists only from the
    // starting rank, so e2 has e4 and e3 has nothing. An attackers entry lists where a pawn
    // attacking that square would stand: d3 and f3 for e4.
    attack_init(pawn_orthodox, pawn_orthodox);
    const pawn_case_t cases[] = {
        {"pushes", pawn_pushes, "e2", squares({"e3"})},
        {"pushes", pawn_pushes, "e3", squares({"e4"})},
        {"pushes", pawn_pushes, "e8", 0},
        {"double steps", pawn_double_steps, "e2", squares({"e4"})},
        {"double steps", pawn_double_steps, "e3", 0},
        {"attacks", pawn_attacks, "a2", squares({"b3"})},
        {"attacks", pawn_attacks, "h2", squares({"g3"})},
        {"attacks", pawn_attacks, "d5", squares({"c6", "e6"})},
        {"attackers", pawn_attackers, "e4", squares({"d3", "f3"})},
        {"attackers", pawn_attackers, "a1", 0},
        {"black pushes", hoplite_pushes, "e7", squares({"e6"})},
        {"black pushes", hoplite_pushes, "e1", 0},
        {"black double steps", hoplite_double_steps, "e7", squares({"e5"})},
        {"black double steps", hoplite_double_steps, "e6", 0},
        {"black attacks", hoplite_attacks, "a7", squares({"b6"})},
        {"black attacks", hoplite_attacks, "e5", squares({"d4", "f4"})},
        {"black attackers", hoplite_attackers, "e5", squares({"d6", "f6"})},
        {"black attackers", hoplite_attackers, "h8", 0},
    };
    check_pawn_cases(cases, static_cast<int>(std::size(cases)));
    EXPECT_EQ(white_pawn_kind, pawn_orthodox);
    EXPECT_EQ(black_pawn_kind, pawn_orthodox);
}

TEST(PawnTables, Berolina)
{
    // This kind steps diagonally and captures straight ahead. A double step goes on along the same
    // diagonal, d2 to b4 or f4, so near the edge one branch drops out: from b2 the way through a3
    // would leave the board and only d4 remains.
    attack_init(pawn_berolina, pawn_berolina);
    const pawn_case_t cases[] = {
        {"pushes", pawn_pushes, "d2", squares({"c3", "e3"})},
        {"pushes", pawn_pushes, "a2", squares({"b3"})},
        {"pushes", pawn_pushes, "h5", squares({"g6"})},
        {"double steps", pawn_double_steps, "d2", squares({"b4", "f4"})},
        {"double steps", pawn_double_steps, "a2", squares({"c4"})},
        {"double steps", pawn_double_steps, "b2", squares({"d4"})},
        {"double steps", pawn_double_steps, "g2", squares({"e4"})},
        {"double steps", pawn_double_steps, "d3", 0},
        {"attacks", pawn_attacks, "d2", squares({"d3"})},
        {"attackers", pawn_attackers, "d4", squares({"d3"})},
        {"black pushes", hoplite_pushes, "e7", squares({"d6", "f6"})},
        {"black double steps", hoplite_double_steps, "g7", squares({"e5"})},
        {"black double steps", hoplite_double_steps, "e7", squares({"c5", "g5"})},
        {"black attacks", hoplite_attacks, "e7", squares({"e6"})},
        {"black attackers", hoplite_attackers, "e5", squares({"e6"})},
    };
    check_pawn_cases(cases, static_cast<int>(std::size(cases)));
}

TEST(PawnTables, SpartanHoplite)
{
    // For this kind the push table already contains the two-square moves: e7 gives d6, f6, c5 and
    // g5, and the double step table repeats c5 and g5. In the other two kinds the tables are
    // disjoint. Off the starting rank only the single steps are left, as from e6.
    attack_init(pawn_orthodox, pawn_hoplite);
    const pawn_case_t cases[] = {
        {"hoplite pushes", hoplite_pushes, "e7", squares({"d6", "f6", "c5", "g5"})},
        {"hoplite pushes", hoplite_pushes, "a7", squares({"b6", "c5"})},
        {"hoplite pushes", hoplite_pushes, "b7", squares({"a6", "c6", "d5"})},
        {"hoplite pushes", hoplite_pushes, "h7", squares({"g6", "f5"})},
        {"hoplite pushes", hoplite_pushes, "e6", squares({"d5", "f5"})},
        {"hoplite pushes", hoplite_pushes, "e1", 0},
        {"hoplite double steps", hoplite_double_steps, "e7", squares({"c5", "g5"})},
        {"hoplite double steps", hoplite_double_steps, "e6", 0},
        {"hoplite attacks", hoplite_attacks, "e7", squares({"e6"})},
        {"hoplite attacks", hoplite_attacks, "e2", squares({"e1"})},
        {"hoplite attackers", hoplite_attackers, "e6", squares({"e7"})},
        {"white pawn pushes", pawn_pushes, "e2", squares({"e3"})},
        {"white pawn double steps", pawn_double_steps, "e2", squares({"e4"})},
        {"white pawn attacks", pawn_attacks, "e2", squares({"d3", "f3"})},
    };
    check_pawn_cases(cases, static_cast<int>(std::size(cases)));
    EXPECT_EQ(white_pawn_kind, pawn_orthodox);
    EXPECT_EQ(black_pawn_kind, pawn_hoplite);
}

// Relations that hold for every kind: attackers invert attacks, steps go forward without
// wrapping round a board edge.
TEST(PawnTables, StructureOfEveryKind)
{
    // Each kind is given to both sides, so the hoplite is also built moving up the board and the
    // orthodox pawn moving down it, beyond the pairings in the tests above.
    for (int kind : {pawn_orthodox, pawn_berolina, pawn_hoplite}) {
        attack_init(kind, kind);
        for (int s = 0; s < 64; s++) {
            for (int t = 0; t < 64; t++) {
                // Bit t of the attackers of s must equal bit s of the attacks of t. With orthodox
                // pawns d3 (19) attacks e4 (28), so bit 28 of pawn_attacks[19] and bit 19 of
                // pawn_attackers[28] are both set.
                ASSERT_EQ((pawn_attackers[s] >> t) & 1, (pawn_attacks[t] >> s) & 1) << kind << " " << s << " " << t;
                ASSERT_EQ((hoplite_attackers[s] >> t) & 1, (hoplite_attacks[t] >> s) & 1)
                    << kind << " " << s << " " << t;
            }
            const struct {
                const bitboard_t* table;
                // The sign that makes a forward step positive: a black step from e7 to e5 changes
                // the rank by -2, and times -1 that is 2. The bounds below then serve both sides.
                int dir;
            } tables[] = {{pawn_pushes, 1},     {pawn_double_steps, 1},     {pawn_attacks, 1},
                          {hoplite_pushes, -1}, {hoplite_double_steps, -1}, {hoplite_attacks, -1}};
            for (const auto& tab : tables)
                for (bitboard_t b = tab.table[s]; b;) {
                    int t = pop_lowest(b);
                    int df = (t & 7) - (s & 7), dr = ((t >> 3) - (s >> 3)) * tab.dir;
                    ASSERT_GE(dr, 1) << kind << " " << s << "->" << t;
                    ASSERT_LE(dr, 2) << kind << " " << s << "->" << t;
                    // A move that wrapped round the edge would show up as a file distance of about
                    // seven: h2 (15) plus 9 is 24, which is a4.
                    ASSERT_LE(df < 0 ? -df : df, 2) << kind << " " << s << "->" << t;
                }
        }
    }
}

TEST(PassedMasks, OrthodoxPawns)
{
    attack_init(pawn_orthodox, pawn_orthodox);
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        // The neighbouring files are added only where they exist, so file_mask is not called with
        // -1 or 8; a pawn on the a-file gets two files instead of three.
        bitboard_t files = file_mask(f) | (f > 0 ? file_mask(f - 1) : 0) | (f < 7 ? file_mask(f + 1) : 0);
        bitboard_t above = 0, below = 0;
        // Starts beyond the pawn's own rank, so enemy pawns beside it do not count. For e6 (rank
        // index 5) only the indices 6 and 7 remain, which gives the six squares from d7 to f8
        // checked below.
        for (int rr = r + 1; rr < 8; rr++) above |= rank_mask(rr);
        for (int rr = 0; rr < r; rr++) below |= rank_mask(rr);
        EXPECT_EQ(set_text(white_passed_mask[s]), set_text(files & above)) << "white " << s;
        EXPECT_EQ(set_text(black_passed_mask[s]), set_text(files & below)) << "black " << s;
    }
    EXPECT_EQ(set_text(white_passed_mask[E6]), set_text(squares({"d7", "e7", "f7", "d8", "e8", "f8"})));
    EXPECT_EQ(set_text(black_passed_mask[A3]), set_text(squares({"a2", "b2", "a1", "b1"})));
}

// Rebuilding the tables for another variant replaces the pawn tables only.
TEST(PawnTables, RebuildSwitchesKinds)
{
    // Another pair of kinds is built first so that there are old entries to replace. The exact
    // comparison for d2 would fail if the berolina pushes to c3 and e3 were still in the set after
    // the second call.
    attack_init(pawn_berolina, pawn_berolina);
    bitboard_t knights = knight_attacks[G1];
    attack_init(pawn_orthodox, pawn_hoplite);
    EXPECT_EQ(pawn_pushes[D2], squares({"d3"}));
    EXPECT_EQ(hoplite_pushes[E7], squares({"d6", "f6", "c5", "g5"}));
    EXPECT_EQ(knight_attacks[G1], knights);
}

}  // namespace
