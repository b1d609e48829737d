// The adjustment works on the structure of a cave network: most stations hang off the network
// or sit on chains between junctions, so only the junctions are unknowns of the sparse normal
// equations and everything else is placed exactly afterwards.
#include "reduction/NetworkAdjustment.h"

#include "model/Geometry.h"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// Flagged loops searched for blunders, worst first, and the shots on them: each shot costs some
// three hundred evaluations of the drop, so a survey flagged everywhere stays bounded.
constexpr std::size_t kMaxSearchedLoops = 1000;
// Shots are counted over the loops in order. The first loop is searched even when it alone goes
// over this limit.
constexpr std::size_t kMaxSearchedShots = 200000;
// A candidate must explain its loop: its drop significant for one degree of freedom (3.3
// standard deviations) and what remains of the loop no worse than two degrees of freedom allow
// at the same level.
constexpr double kCandidateLimit = 10.83;
// Applied to the chi-square left over once the candidate's drop is taken away, scaled like the
// score.
constexpr double kRemainderLimit = 13.82;
// At most this many suspects are kept for each loop.
constexpr std::size_t kCandidatesShown = 3;
// Scores within this share of the best count as a tie: best 40 and second 38.5 differ by 1.5,
// which is within 2, so they cannot be told apart.
constexpr double kTieShare = 0.05;

Vector3d ToEigen(const TVec3& v) {
    return {v.X, v.Y, v.Z};
}
TVec3 FromEigen(const Vector3d& v) {
    return {v.x(), v.y(), v.z()};
}

// Disjoint sets of indices. Find halves the path as it goes, and Join makes the smaller root the
// parent, so each set's root is its smallest member.
struct UnionFind {
    std::vector<std::int32_t> Parent;
    explicit UnionFind(std::size_t n) : Parent(n) { std::iota(Parent.begin(), Parent.end(), 0); }
    std::int32_t Find(std::int32_t a) {
        while (Parent[a] != a) {
            Parent[a] = Parent[Parent[a]];
            a = Parent[a];
        }
        return a;
    }
    void Join(std::int32_t a, std::int32_t b) {
        a = Find(a);
        b = Find(b);
        if (a != b)
            Parent[std::max(a, b)] = std::min(a, b);
    }
};

// One shot with a length between two nodes (tied names are one node).
struct Edge {
    // Line is the cave line number; From and To are node indices.
    std::int32_t Line;
    std::int32_t From, To;
};

struct ChainLeg {
    // An index into edges_, or -1 - line for a shot that begins and ends at one node and so has no
    // edge.
    std::int32_t Edge;
    bool Forward; // walked from its From node to its To node
};

struct Chain {
    std::int32_t From, To; // nodes
    std::vector<ChainLeg> Legs;
    // Observed is the sum of the legs' signed vectors from From to To. Covariance is the sum of
    // their covariances, since the shots are taken as independent.
    Vector3d Observed = Vector3d::Zero();
    Matrix3d Covariance = Matrix3d::Zero();
};

std::string LineText(const TKviste& cave, std::int32_t line) {
    const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(line)];
    return "line " + std::to_string(line) + " (" + l.FromName.str() + " " + l.ToName.str() + ")";
}

bool PositiveDefinite(const Matrix3d& m) {
    const Eigen::LLT<Matrix3d> llt(m);
    // Needs Cholesky to succeed and every diagonal entry of the factor above 1e-9, so a nearly
    // flat covariance is refused as well as a singular one.
    return llt.info() == Eigen::Success && llt.matrixLLT().diagonal().minCoeff() > 1e-9;
}

// The entries of the inverse of the normal matrix on the pattern of its factor (Takahashi's
// recurrence): every junction pair joined by a traverse lies on that pattern, so the covariance
// of every traverse's misclosure comes from one sweep instead of a solve per traverse.
class SelectedInverse {
public:
    // The columns of L D L^T are handled from last to first. Column i's inverse entries below the
    // diagonal need only entries of later columns, and those are already finished. acc gathers,
    // for each stored row of column i, L times the inverse over the column's pattern, using both
    // triangles through symmetry.
    explicit SelectedInverse(const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>>& factor) {
        const auto& l = factor.matrixL().nestedExpression();
        const auto& d = factor.vectorD();
        const int n = static_cast<int>(l.cols());
        // The factor's compressed-column storage is copied as it stands: start_ gives column
        // offsets, and rows_ gives row indices, ascending within each column. z_ then holds the
        // inverse entry that sits at the same place as each stored L entry.
        start_.assign(l.outerIndexPtr(), l.outerIndexPtr() + n + 1);
        rows_.assign(l.innerIndexPtr(), l.innerIndexPtr() + start_[n]);
        const double* lx = l.valuePtr();
        z_.assign(rows_.size(), 0);
        diag_.assign(static_cast<std::size_t>(n), 0);
        std::vector<double> acc;
        for (int i = n - 1; i >= 0; --i) {
            // p0 is the first stored entry of column i and m the number of them. The code treats
            // each of them as lying below the diagonal, with the unit diagonal of L not stored.
            const int p0 = start_[i], m = start_[i + 1] - p0;
            acc.assign(static_cast<std::size_t>(m), 0);
            for (int a = 0; a < m; ++a) {
                const int ra = rows_[p0 + a];
                acc[a] += lx[p0 + a] * diag_[ra];
                const int* from = rows_.data() + start_[ra];
                const int* end = rows_.data() + start_[ra + 1];
                for (int b = a + 1; b < m; ++b) {
                    // Row rows_[p0 + b] of column ra exists: the factor's pattern is closed.
                    from = std::lower_bound(from, end, rows_[p0 + b]);
                    const double zba = z_[from - rows_.data()];
                    acc[a] += lx[p0 + b] * zba;
                    acc[b] += lx[p0 + a] * zba;
                }
            }
            double sum = 0;
            for (int a = 0; a < m; ++a) {
                z_[p0 + a] = -acc[a];
                sum += lx[p0 + a] * z_[p0 + a];
            }
            // The diagonal entry is 1 / d_i less L's column i dotted with the inverse entries just
            // found.
            diag_[i] = 1 / d[i] - sum;
        }
        const auto& perm = factor.permutationP().indices();
        // The factor works on a permuted matrix, so At maps outside indices through this
        // permutation first.
        perm_.assign(perm.data(), perm.data() + perm.size());
    }

    // Entry (i, j) of the inverse, unpermuted; NaN off the pattern (never asked for).
    double At(int i, int j) const {
        // The inverse is symmetric, so the pair is swapped into the lower triangle and looked up
        // by binary search in column c.
        int r = perm_[i], c = perm_[j];
        if (r == c)
            return diag_[r];
        if (r < c)
            std::swap(r, c);
        const int* end = rows_.data() + start_[c + 1];
        const int* at = std::lower_bound(rows_.data() + start_[c], end, r);
        return at != end && *at == r ? z_[at - rows_.data()]
                                     : std::numeric_limits<double>::quiet_NaN();
    }
    // The 3 by 3 block for junction unknowns a and b: rows 3a to 3a+2 and columns 3b to 3b+2.
    Matrix3d Block(int a, int b) const {
        Matrix3d m;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                m(i, k) = At(3 * a + i, 3 * b + k);
        return m;
    }

private:
    std::vector<int> start_, rows_, perm_;
    std::vector<double> z_, diag_;
};

// The drop of the network's chi-square when a traverse's observed vector changes by delta:
// 2 delta.g - delta' M delta, with g = C^-1 v and M = C^-1 Q C^-1 (v the misclosure, Q its
// covariance). Exact, whatever the size of delta, for the weights as they are.
struct DropFunction {
    Vector3d G;
    Matrix3d M;
    double operator()(const Vector3d& delta) const {
        // For a shift t along a direction u this is 2 t u.G - t^2 u'Mu, a downward parabola when
        // u'Mu > 0, which is how the tape case finds its best change in closed form.
        return 2 * delta.dot(G) - delta.dot(M * delta);
    }
};

// The largest value of f on [lo, hi]: a grid of the given step, then golden sections around
// the best two grid points.
template <class F>
std::pair<double, double> Maximise(const F& f, double lo, double hi, double step) {
    // Needs hi > lo. The range gets at least two intervals; -180 to 180 with step 5 gives n = 72
    // and h = 5.
    const int n = std::max(2, static_cast<int>(std::ceil((hi - lo) / step)));
    const double h = (hi - lo) / n;
    std::vector<double> values(static_cast<std::size_t>(n) + 1);
    for (int k = 0; k <= n; ++k)
        values[k] = f(lo + k * h);
    std::pair<double, double> best{lo, values[0]};
    for (int pass = 0; pass < 2; ++pass) {
        int at = 0;
        for (int k = 1; k <= n; ++k)
            if (values[k] > values[at])
                at = k;
        // The golden search brackets the best grid point by its two neighbours. Forty steps shrink
        // the bracket by about 0.618^40, near 4e-9, so a 10 degree bracket ends within about 4e-8
        // degrees.
        double a = lo + std::max(0, at - 1) * h, b = lo + std::min(n, at + 1) * h;
        const double ratio = 0.6180339887498949;
        double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
        double f1 = f(x1), f2 = f(x2);
        for (int it = 0; it < 40; ++it) {
            if (f1 < f2) {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + ratio * (b - a);
                f2 = f(x2);
            } else {
                b = x2;
                x2 = x1;
                f2 = f1;
                x1 = b - ratio * (b - a);
                f1 = f(x1);
            }
        }
        const double x = 0.5 * (a + b), fx = f(x);
        if (fx > best.second)
            best = {x, fx};
        // The grid point itself wins when it beats the refined point, which can happen when the
        // peak sits at an end of the range.
        if (values[at] > best.second)
            best = {lo + at * h, values[at]};
        values[at] = -std::numeric_limits<double>::infinity(); // the next best basin
        if (at > 0)
            values[at - 1] = -std::numeric_limits<double>::infinity();
        if (at < n)
            values[at + 1] = -std::numeric_limits<double>::infinity();
    }
    return best;
}

double WrapDegrees(double a) {
    // Wraps into (-180, 180]: 350 gives -10, -190 gives 170, and 540 gives 180.
    a = std::fmod(a, 360.0);
    if (a > 180)
        a -= 360;
    if (a <= -180)
        a += 360;
    return a;
}

bool IsPlumb(const Tdatalinje& shot) {
    // Plumb when the horizontal part is under 1e-9 of the length, that is, a clino of about plus
    // or minus 90 degrees. A zero-length shot fails the strict comparison and is not plumb.
    return std::fabs(shot.Length * std::cos(DegToRad(shot.Clino))) < 1e-9 * std::fabs(shot.Length);
}

class Solver {
public:
    Solver(const TKviste& cave, const TAdjustmentSettings& settings, TAdjustment& out)
        : cave_(cave), settings_(settings), out_(out) {}

    // Run calls the steps in an order the state below depends on. Each step fills fields that the
    // later ones read.
    void Run();

private:
    void CollectNames();
    bool BuildEdges();
    void MarkConnected();
    void Peel();
    void BuildChains();
    void MarkBridges();
    bool SolveJunctions();
    void PlaceChains();
    void PlaceHanging();
    bool CheckExcluded();
    void TestLoops();
    void SearchLoop(TFlaggedLoop& loop, std::int32_t index);
    void FindSuspects();
    void Finish();

    // The node of the line's From name; lines are numbered from 1.
    std::int32_t NodeOfLine(std::int32_t line) const { return nodeOfName_[fromName_[line]]; }
    Vector3d Delta(std::int32_t line) const {
        return ToEigen(cave_.Lines[static_cast<std::size_t>(line)].Delta);
    }

    const TKviste& cave_;
    const TAdjustmentSettings& settings_;
    TAdjustment& out_;

    // Indexed by line number, with slot 0 unused and left 0.
    std::vector<std::int32_t> fromName_, toName_; // per line, Names entries
    std::vector<std::int32_t> nodeOfName_;
    std::int32_t nodes_ = 0;
    std::int32_t fixed_ = 0;
    std::vector<Edge> edges_;
    std::vector<Matrix3d> cov_;                // per edge
    std::vector<std::int32_t> selfLoops_;      // lines of shots that begin and end at one node
    std::vector<std::int32_t> adjStart_, adj_; // node -> incident edges
    std::vector<bool> connected_;
    std::vector<bool> edgeAlive_;
    std::vector<std::int32_t> degree_;
    // Each pair is a node and its edge, in the order they were peeled. PlaceHanging replays them
    // in reverse.
    std::vector<std::pair<std::int32_t, std::int32_t>> peeled_; // node, its edge, in order
    std::vector<Chain> chains_;
    std::vector<bool> onLoop_;            // per chain: false for a bridge of the junction network
    std::vector<Matrix3d> misclosureCov_; // per chain, of its misclosure
    std::vector<bool> excluded_;          // per line
    std::vector<std::int32_t> unknown_;   // node -> junction unknown, -1 when none
    std::vector<Vector3d> pos_;
    std::vector<bool> placed_;
    Eigen::SparseMatrix<double> normal_;
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> factor_;
};

void Solver::CollectNames() {
    // AddName returns the existing index for a name seen before, so both ends of every line share
    // one numbering.
    fromName_.assign(static_cast<std::size_t>(cave_.LineCount) + 1, 0);
    toName_.assign(static_cast<std::size_t>(cave_.LineCount) + 1, 0);
    for (std::int32_t i = 1; i <= cave_.LineCount; ++i) {
        fromName_[i] = out_.AddName(cave_.Lines[static_cast<std::size_t>(i)].FromName);
        toName_[i] = out_.AddName(cave_.Lines[static_cast<std::size_t>(i)].ToName);
    }
    // Positions as the reduction left them: the first shot reaching a name; a name no shot
    // reaches gets the start position (it can only be placed through the adjustment).
    out_.Positions.assign(out_.Names.size(), cave_.StartPos);
    std::vector<bool> seen(out_.Names.size(), false);
    for (std::int32_t i = 1; i <= cave_.LineCount; ++i) {
        const std::int32_t n = toName_[i];
        if (!seen[n]) {
            seen[n] = true;
            out_.Positions[n] = cave_.Lines[static_cast<std::size_t>(i)].Pos;
        }
    }
}

bool Solver::BuildEdges() {
    const std::size_t names = out_.Names.size();
    UnionFind ties(names);
    // Shots with a zero vector tie their two names into one node. Left-out shots tie nothing,
    // which is why excluded_ must be filled first.
    for (std::int32_t i = 1; i <= cave_.LineCount; ++i)
        if (!excluded_[i] && cave_.Lines[static_cast<std::size_t>(i)].Delta == TVec3{})
            ties.Join(fromName_[i], toName_[i]);
    nodeOfName_.assign(names, -1);
    std::vector<std::int32_t> nodeOfRoot(names, -1);
    for (std::size_t n = 0; n < names; ++n) {
        const std::int32_t root = ties.Find(static_cast<std::int32_t>(n));
        if (nodeOfRoot[root] < 0)
            nodeOfRoot[root] = nodes_++;
        else
            ++out_.TiedNames;
        nodeOfName_[n] = nodeOfRoot[root];
    }
    fixed_ = nodeOfName_[fromName_[1]];

    for (std::int32_t i = 1; i <= cave_.LineCount; ++i) {
        const Tdatalinje& l = cave_.Lines[static_cast<std::size_t>(i)];
        if (excluded_[i] || l.Delta == TVec3{})
            continue;
        const Vector3d d = ToEigen(l.Delta);
        if (!d.allFinite()) {
            out_.Message = "The shot in " + LineText(cave_, i) + " has no usable readings.";
            return false;
        }
        const std::int32_t a = nodeOfName_[fromName_[i]], b = nodeOfName_[toName_[i]];
        // A shot whose two ends fall on one node, through ties, closes on itself and is kept as
        // its own traverse.
        if (a == b)
            selfLoops_.push_back(i);
        else
            edges_.push_back({i, a, b});
    }

    // Incidence lists in compressed form: one allocation however large the cave.
    adjStart_.assign(static_cast<std::size_t>(nodes_) + 1, 0);
    for (const Edge& e : edges_) {
        // Counting at e.From + 1 lets the partial sum turn counts into starts: degrees 2 and 1 for
        // nodes 0 and 1 give starts 0, 2, 3.
        ++adjStart_[e.From + 1];
        ++adjStart_[e.To + 1];
    }
    std::partial_sum(adjStart_.begin(), adjStart_.end(), adjStart_.begin());
    adj_.resize(static_cast<std::size_t>(adjStart_.back()));
    // fill is a write cursor for each node, moving from its start as its edges are put in.
    std::vector<std::int32_t> fill(adjStart_.begin(), adjStart_.end() - 1);
    for (std::size_t k = 0; k < edges_.size(); ++k) {
        adj_[fill[edges_[k].From]++] = static_cast<std::int32_t>(k);
        adj_[fill[edges_[k].To]++] = static_cast<std::int32_t>(k);
    }
    return true;
}

void Solver::MarkConnected() {
    // Depth-first search over the edges from the fixed node. Nodes it never reaches are not
    // adjusted.
    connected_.assign(static_cast<std::size_t>(nodes_), false);
    std::vector<std::int32_t> stack{fixed_};
    connected_[fixed_] = true;
    while (!stack.empty()) {
        const std::int32_t n = stack.back();
        stack.pop_back();
        for (std::int32_t k = adjStart_[n]; k < adjStart_[n + 1]; ++k) {
            const Edge& e = edges_[adj_[k]];
            const std::int32_t m = e.From == n ? e.To : e.From;
            if (!connected_[m]) {
                connected_[m] = true;
                stack.push_back(m);
            }
        }
    }
}

void Solver::Peel() {
    // An edge counts as live only when its From node is connected; both ends of an edge lie in the
    // same component, so one end decides.
    edgeAlive_.assign(edges_.size(), false);
    degree_.assign(static_cast<std::size_t>(nodes_), 0);
    for (std::size_t k = 0; k < edges_.size(); ++k) {
        if (!connected_[edges_[k].From])
            continue;
        edgeAlive_[k] = true;
        ++degree_[edges_[k].From];
        ++degree_[edges_[k].To];
    }
    std::vector<std::int32_t> leaves;
    // The fixed node is never a leaf. Peeling strips every tree of shots hanging off the network,
    // so afterwards each connected node other than the fixed one has degree 0 or at least 2.
    for (std::int32_t n = 0; n < nodes_; ++n)
        if (connected_[n] && n != fixed_ && degree_[n] == 1)
            leaves.push_back(n);
    while (!leaves.empty()) {
        const std::int32_t n = leaves.back();
        leaves.pop_back();
        for (std::int32_t k = adjStart_[n]; k < adjStart_[n + 1]; ++k) {
            const std::int32_t e = adj_[k];
            if (!edgeAlive_[e])
                continue;
            edgeAlive_[e] = false;
            // The peeled node drops to degree 0, so BuildChains and SolveJunctions pass over it.
            --degree_[n];
            const std::int32_t m = edges_[e].From == n ? edges_[e].To : edges_[e].From;
            peeled_.emplace_back(n, e);
            if (--degree_[m] == 1 && m != fixed_)
                leaves.push_back(m);
            // A leaf has exactly one live edge, so the scan stops at the first one it finds.
            break;
        }
    }
}

void Solver::BuildChains() {
    // Junctions are the fixed node and every node whose live degree is not two. Chains run between
    // junctions, through stations of degree two.
    auto isJunction = [&](std::int32_t n) { return n == fixed_ || degree_[n] != 2; };
    std::vector<bool> walked(edges_.size(), false);
    for (std::int32_t j = 0; j < nodes_; ++j) {
        if (!connected_[j] || degree_[j] == 0 || !isJunction(j))
            continue;
        for (std::int32_t k = adjStart_[j]; k < adjStart_[j + 1]; ++k) {
            std::int32_t e = adj_[k];
            if (!edgeAlive_[e] || walked[e])
                continue;
            Chain c;
            c.From = j;
            std::int32_t at = j;
            while (true) {
                walked[e] = true;
                const bool forward = edges_[e].From == at && !(edges_[e].To == at);
                c.Legs.push_back({e, forward});
                const Vector3d d = Delta(edges_[e].Line);
                // A leg walked against its direction adds the negated shot vector, so Observed
                // always runs from c.From towards at.
                c.Observed += forward ? d : Vector3d(-d);
                c.Covariance += cov_[e];
                at = forward ? edges_[e].To : edges_[e].From;
                if (isJunction(at))
                    break;
                // A chain station has exactly two live edges; leave by the one not arrived on.
                std::int32_t next = -1;
                for (std::int32_t q = adjStart_[at]; q < adjStart_[at + 1]; ++q)
                    if (edgeAlive_[adj_[q]] && adj_[q] != e) {
                        next = adj_[q];
                        break;
                    }
                if (next < 0)
                    break; // cannot happen on a station of degree two; never walk off the table
                e = next;
            }
            c.To = at;
            chains_.push_back(std::move(c));
        }
    }
    // Only self-loops at connected nodes become chains. Their Observed is the shot's own vector,
    // which ideally closes to zero.
    for (std::int32_t line : selfLoops_) {
        const std::int32_t n = NodeOfLine(line);
        if (!connected_[n])
            continue;
        Chain c;
        c.From = c.To = n;
        c.Legs.push_back({-1 - line, true}); // a self-loop shot has no edge of its own
        c.Observed = Delta(line);
        c.Covariance = ShotCovariance(cave_.Lines[static_cast<std::size_t>(line)], settings_);
        chains_.push_back(std::move(c));
    }
}

// Tarjan's bridges, iteratively: a traverse whose removal splits the network lies on no loop,
// and its misclosure is zero by construction, not by a good survey.
void Solver::MarkBridges() {
    // Self-loop chains are left out of the incidence lists and stay on a loop, since each closes
    // on itself.
    onLoop_.assign(chains_.size(), true);
    std::vector<std::int32_t> start(static_cast<std::size_t>(nodes_) + 1, 0), list;
    for (const Chain& c : chains_)
        if (c.From != c.To) {
            ++start[c.From + 1];
            ++start[c.To + 1];
        }
    std::partial_sum(start.begin(), start.end(), start.begin());
    list.resize(static_cast<std::size_t>(start.back()));
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < chains_.size(); ++k)
        if (chains_[k].From != chains_[k].To) {
            list[fill[chains_[k].From]++] = static_cast<std::int32_t>(k);
            list[fill[chains_[k].To]++] = static_cast<std::int32_t>(k);
        }
    // order holds the discovery index (-1 before a visit), and low the smallest index reachable
    // through a back edge.
    std::vector<std::int32_t> order(static_cast<std::size_t>(nodes_), -1), low(order.size());
    struct Frame {
        std::int32_t Node, Via, Next;
    };
    std::vector<Frame> stack;
    std::int32_t counter = 0;
    for (std::int32_t root = 0; root < nodes_; ++root) {
        if (order[root] >= 0 || start[root] == start[root + 1])
            continue;
        order[root] = low[root] = counter++;
        stack.push_back({root, -1, start[root]});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.Next < start[f.Node + 1]) {
                const std::int32_t k = list[f.Next++];
                // Only the chain arrived by is skipped, not every chain to the parent node, so two
                // parallel chains between one pair of junctions count as a loop.
                if (k == f.Via)
                    continue;
                const std::int32_t m = chains_[k].From == f.Node ? chains_[k].To : chains_[k].From;
                if (order[m] < 0) {
                    order[m] = low[m] = counter++;
                    stack.push_back({m, k, start[m]});
                } else {
                    low[f.Node] = std::min(low[f.Node], order[m]);
                }
                continue;
            }
            const Frame done = f;
            stack.pop_back();
            if (!stack.empty()) {
                const std::int32_t parent = stack.back().Node;
                low[parent] = std::min(low[parent], low[done.Node]);
                // The child cannot reach back to its parent or above except through this chain, so
                // the chain is a bridge.
                if (low[done.Node] > order[parent])
                    onLoop_[done.Via] = false;
            }
        }
    }
}

bool Solver::SolveJunctions() {
    unknown_.assign(static_cast<std::size_t>(nodes_), -1);
    std::int32_t unknowns = 0;
    // The unknowns are the junctions left after peeling, other than the fixed node, three
    // coordinates each.
    for (std::int32_t n = 0; n < nodes_; ++n)
        if (connected_[n] && n != fixed_ && degree_[n] != 2 && degree_[n] > 0)
            unknown_[n] = unknowns++;
    out_.Junctions = unknowns;
    pos_.assign(static_cast<std::size_t>(nodes_), Vector3d::Zero());
    placed_.assign(static_cast<std::size_t>(nodes_), false);
    pos_[fixed_] = ToEigen(cave_.StartPos);
    placed_[fixed_] = true;
    if (unknowns == 0)
        return true;

    std::vector<Eigen::Triplet<double>> triplets;
    // Each chain adds at most four 3 by 3 blocks, that is, 36 triplets.
    triplets.reserve(chains_.size() * 36);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(3 * unknowns);
    auto block = [&](std::int32_t r, std::int32_t c, const Matrix3d& m) {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                triplets.emplace_back(3 * r + i, 3 * c + k, m(i, k));
    };
    for (const Chain& c : chains_) {
        // A self-loop joins no unknowns and gives the normal equations nothing.
        if (c.From == c.To)
            continue;
        // Each chain contributes the weighted condition x_To - x_From = Observed. An endpoint that
        // is not an unknown, which can only be the fixed node, moves its known position onto the
        // right-hand side.
        const Matrix3d w = c.Covariance.inverse();
        const Vector3d wd = w * c.Observed;
        const std::int32_t a = unknown_[c.From], b = unknown_[c.To];
        // x_To - x_From = Observed, weighted by w.
        if (b >= 0) {
            block(b, b, w);
            rhs.segment<3>(3 * b) += wd;
            if (a >= 0)
                block(b, a, -w);
            else
                rhs.segment<3>(3 * b) += w * pos_[c.From];
        }
        if (a >= 0) {
            block(a, a, w);
            rhs.segment<3>(3 * a) -= wd;
            if (b >= 0)
                block(a, b, -w);
            else
                rhs.segment<3>(3 * a) += w * pos_[c.To];
        }
    }
    normal_.resize(3 * unknowns, 3 * unknowns);
    // Blocks at the same place, as from parallel chains, are summed by setFromTriplets.
    normal_.setFromTriplets(triplets.begin(), triplets.end());
    // The triplets are freed before factoring, since the normal matrix now holds them.
    triplets = {};
    factor_.compute(normal_);
    const auto& pivots = factor_.vectorD();
    // A pivot under 1e-13 of the largest is taken as singular. The negated comparison also refuses
    // NaN pivots.
    if (factor_.info() != Eigen::Success || !(pivots.minCoeff() > 1e-13 * pivots.maxCoeff())) {
        out_.Message = "The normal equations of the network are singular: some stations are not "
                       "held in every direction.";
        return false;
    }
    const Eigen::VectorXd x = factor_.solve(rhs);
    if (factor_.info() != Eigen::Success || !x.allFinite()) {
        out_.Message = "The normal equations of the network could not be solved.";
        return false;
    }
    for (std::int32_t n = 0; n < nodes_; ++n)
        if (unknown_[n] >= 0) {
            pos_[n] = x.segment<3>(3 * unknown_[n]);
            placed_[n] = true;
        }
    return true;
}

void Solver::PlaceChains() {
    out_.Traverses.reserve(chains_.size());
    for (const Chain& c : chains_) {
        // The misclosure is where the adjusted junctions put the chain's end less where its own
        // shots put it.
        const Vector3d misclosure = pos_[c.To] - pos_[c.From] - c.Observed;
        const Eigen::LDLT<Matrix3d> ldlt(c.Covariance);
        const Vector3d y = ldlt.solve(misclosure);
        // Each leg takes the share of the misclosure its covariance asks for.
        Vector3d at = pos_[c.From];
        TTraverse t;
        t.FromName = out_.Names[0];
        for (std::size_t k = 0; k < c.Legs.size(); ++k) {
            const ChainLeg& leg = c.Legs[k];
            const std::int32_t line = leg.Edge < 0 ? -1 - leg.Edge : edges_[leg.Edge].Line;
            const Tdatalinje& l = cave_.Lines[static_cast<std::size_t>(line)];
            t.Lines.push_back(line);
            t.Length += std::fabs(l.Length);
            if (k == 0)
                t.FromName = leg.Forward ? l.FromName : l.ToName;
            if (k + 1 == c.Legs.size()) {
                t.ToName = leg.Forward ? l.ToName : l.FromName;
                break;
            }
            const Vector3d d = Delta(line);
            // Each leg adds its shot vector plus its covariance times y. Summed over every leg,
            // these extra terms give C y, the whole misclosure, so the walk lands on the already
            // solved end. The last leg stops before this step, so a self-loop's negative edge
            // index is never used here.
            at += (leg.Forward ? d : Vector3d(-d)) + cov_[leg.Edge] * y;
            const Edge& e = edges_[leg.Edge];
            const std::int32_t n = leg.Forward ? e.To : e.From;
            pos_[n] = at;
            placed_[n] = true;
        }
        // Traverses are pushed in chain order, so the traverse count so far is this chain's index
        // into onLoop_.
        t.OnLoop = onLoop_[out_.Traverses.size()];
        t.Misclosure = misclosure;
        // The chain's share of the chi-square is m' C^-1 m, kept at zero or above against
        // rounding.
        t.ChiSquare = std::max(0.0, misclosure.dot(y));
        out_.ChiSquare += t.ChiSquare;
        out_.Traverses.push_back(std::move(t));
    }
}

void Solver::PlaceHanging() {
    // In reverse peel order, the neighbour each node hangs from is placed first: it was either
    // never peeled or peeled later. Each node then sits exactly one shot away from it.
    for (auto it = peeled_.rbegin(); it != peeled_.rend(); ++it) {
        const auto [n, e] = *it;
        const Edge& edge = edges_[e];
        const Vector3d d = Delta(edge.Line);
        pos_[n] = edge.To == n ? Vector3d(pos_[edge.From] + d) : Vector3d(pos_[edge.To] - d);
        placed_[n] = true;
    }
}

bool Solver::CheckExcluded() {
    excluded_.assign(static_cast<std::size_t>(cave_.LineCount) + 1, false);
    if (settings_.Excluded.empty())
        return true;
    std::string lines;
    for (const std::int32_t line : settings_.Excluded) {
        if (line < 1 || line > cave_.LineCount) {
            out_.Message = "Line " + std::to_string(line) +
                           " cannot be left out: the survey has lines 1 to " +
                           std::to_string(cave_.LineCount) + ".";
            return false;
        }
        // A line listed twice is named once in the message.
        if (!excluded_[line])
            lines += (lines.empty() ? "" : ", ") + LineText(cave_, line);
        excluded_[line] = true;
    }
    // Names reached from the start with every shot and without the left-out ones.
    const auto reached = [&](bool all) {
        UnionFind parts(out_.Names.size());
        for (std::int32_t i = 1; i <= cave_.LineCount; ++i)
            if (all || !excluded_[i])
                parts.Join(fromName_[i], toName_[i]);
        std::size_t count = 0;
        const std::int32_t start = parts.Find(fromName_[1]);
        for (std::size_t n = 0; n < out_.Names.size(); ++n)
            count += parts.Find(static_cast<std::int32_t>(n)) == start ? 1 : 0;
        return count;
    };
    if (reached(false) < reached(true)) {
        out_.Message = "Leaving out " + lines +
                       " would cut the network in two: some stations would hang from nothing.";
        return false;
    }
    return true;
}

void Solver::TestLoops() {
    misclosureCov_.assign(chains_.size(), Matrix3d::Zero());
    std::optional<SelectedInverse> inverse;
    // With no junctions there is no normal matrix, and each traverse's own covariance stands
    // alone.
    if (out_.Junctions > 0)
        inverse.emplace(factor_);
    for (std::size_t t = 0; t < chains_.size(); ++t) {
        const Chain& c = chains_[t];
        TTraverse& trav = out_.Traverses[t];
        if (!trav.OnLoop)
            continue;
        // Covariance of the misclosure: the traverse's own less what the rest of the network
        // takes up, C - A N^-1 A^T.
        Matrix3d taken = Matrix3d::Zero();
        const std::int32_t a = unknown_[c.From], b = unknown_[c.To];
        // A chain from a to b measures x_b - x_a, so the network takes up the blocks N^-1 bb +
        // N^-1 aa - N^-1 ab - N^-1 ba. An endpoint that is not an unknown adds nothing.
        if (c.From != c.To && inverse) {
            if (b >= 0)
                taken += inverse->Block(b, b);
            if (a >= 0)
                taken += inverse->Block(a, a);
            if (a >= 0 && b >= 0) {
                const Matrix3d ab = inverse->Block(a, b);
                taken -= ab + ab.transpose();
            }
        }
        // Symmetrised before the eigen solve, which reads only one triangle.
        Matrix3d q = c.Covariance - 0.5 * (taken + taken.transpose());
        misclosureCov_[t] = q;
        const Eigen::SelfAdjointEigenSolver<Matrix3d> eigen(q);
        double statistic = 0;
        // Directions whose eigenvalue is under 1e-9 of the traverse's own variance are not tested
        // by the network and are left out of the statistic.
        const double floor = 1e-9 * c.Covariance.trace();
        for (int k = 0; k < 3; ++k) {
            const double lambda = eigen.eigenvalues()(k);
            if (lambda > floor) {
                const double along = eigen.eigenvectors().col(k).dot(trav.Misclosure);
                statistic += along * along / lambda;
            }
        }
        if (!std::isfinite(statistic))
            statistic = 0;
        trav.Statistic = statistic;
        // A statistic of 27 gives a normalised error of 3, which is flagged when FlagLimit is
        // below 3.
        trav.NormalisedError = std::sqrt(statistic / 3);
        trav.Flagged = trav.NormalisedError > settings_.FlagLimit;
    }
}

void Solver::SearchLoop(TFlaggedLoop& loop, std::int32_t index) {
    std::vector<TSuspect> found;
    // Scores are statistics divided by the search factor, the variance factor of the unflagged
    // part of the network.
    const double scale = out_.SearchFactor;
    for (const std::int32_t t : loop.Traverses) {
        const Chain& c = chains_[t];
        const TTraverse& trav = out_.Traverses[t];
        const Matrix3d w = c.Covariance.inverse();
        // The drop is built from the traverse's own weight w = C^-1: G = w m and M = w Q w.
        const DropFunction drop{w * trav.Misclosure, w * misclosureCov_[t] * w};
        for (std::size_t k = 0; k < c.Legs.size(); ++k) {
            const std::int32_t line = trav.Lines[k];
            const Tdatalinje& l = cave_.Lines[static_cast<std::size_t>(line)];
            const double sign = c.Legs[k].Forward ? 1 : -1;
            const Vector3d d = sign * ToEigen(l.Delta);
            const double len = l.Length;
            const double bearing = DegToRad(l.Compass), clino = DegToRad(l.Clino);
            const bool plumb = IsPlumb(l);
            auto add = [&](TReading reading, double change, double statistic) {
                // Drops of zero or less, NaN included by the negated test, and non-finite changes
                // are not candidates.
                if (!(statistic > 0) || !std::isfinite(change))
                    return;
                TSuspect s;
                s.Line = line;
                s.Reading = reading;
                s.Change = change;
                s.Statistic = statistic;
                s.Score = statistic / scale;
                s.Traverse = t;
                s.Loop = index;
                found.push_back(s);
            };
            // The shot's vector with one reading changed, as a change of the traverse's vector.
            auto vectorOf = [&](double b, double cl) {
                return Vector3d(sign * len * std::cos(cl) * std::sin(b),
                                sign * len * std::cos(cl) * std::cos(b), sign * len * std::sin(cl));
            };

            // The tape enters linearly: the best change is exact, kept to a length of zero.
            const Vector3d u = sign * ReadingDerivative(l, TReading::Tape);
            const double spread = u.dot(drop.M * u);
            if (spread > 0) {
                // The best tape change fit = u.G / u'Mu. It is cut back so that a non-negative
                // length never goes below zero.
                double fit = u.dot(drop.G) / spread;
                if (len >= 0 && len + fit < 0)
                    fit = -len;
                // Change is the reading less its fitted value, so a tape read 2 m long gives +2.
                add(TReading::Tape, -fit, drop(u * fit));
            }
            if (!plumb) {
                const auto byCompass = [&](double b) {
                    return drop(vectorOf(DegToRad(b), clino) - d);
                };
                // Compass over the whole circle and clino over its range, each from a 5 degree
                // grid. The change is wrapped so it stays within half a turn.
                const auto [b, db] = Maximise(byCompass, -180, 180, 5);
                add(TReading::Compass, WrapDegrees(l.Compass - b), db);
                const auto byClino = [&](double cl) {
                    return drop(vectorOf(bearing, DegToRad(cl)) - d);
                };
                const auto [cl, dc] = Maximise(byClino, -90, 90, 5);
                add(TReading::Clino, l.Clino - cl, dc);
            } else {
                // A plumb leans in whatever direction fits best.
                const auto byLean = [&](double cl) {
                    const auto inDirection = [&](double b) {
                        return drop(vectorOf(DegToRad(b), DegToRad(cl)) - d);
                    };
                    return Maximise(inDirection, -180, 180, 15).second;
                };
                // For a plumb, no compass reading is tested, since the bearing means nothing
                // there. Each lean is scored at the best bearing for it.
                const auto [cl, dc] = Maximise(byLean, -90, 90, 10);
                add(TReading::Clino, l.Clino - cl, dc);
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const TSuspect& a, const TSuspect& b) { return a.Statistic > b.Statistic; });
    for (const TSuspect& s : found) {
        if (loop.Suspects.size() >= kCandidatesShown)
            break;
        // Kept only when the candidate's score reaches 10.83 and what it leaves of the loop stays
        // within 13.82. With a loop statistic of 60 and scale 1, a drop of 55 is kept, while a
        // drop of 40 leaves 20 and is skipped.
        if (s.Score < kCandidateLimit || (loop.Statistic - s.Statistic) / scale > kRemainderLimit)
            continue;
        loop.Suspects.push_back(s);
    }
    for (std::size_t k = 0; k < loop.Suspects.size(); ++k) {
        const bool nearBest =
            loop.Suspects[0].Score - loop.Suspects[k].Score <= kTieShare * loop.Suspects[0].Score;
        // The best itself cannot be told apart when the second is as good.
        loop.Suspects[k].CannotTellApart =
            loop.Suspects.size() > 1 && (k > 0 ? nearBest
                                               : loop.Suspects[0].Score - loop.Suspects[1].Score <=
                                                     kTieShare * loop.Suspects[0].Score);
    }
}

void Solver::FindSuspects() {
    std::vector<std::int32_t> flagged;
    for (std::size_t t = 0; t < out_.Traverses.size(); ++t)
        if (out_.Traverses[t].Flagged)
            flagged.push_back(static_cast<std::int32_t>(t));
    // Sorted worst first, so traverses with equal statistics sit next to each other and fall into
    // one loop.
    std::sort(flagged.begin(), flagged.end(), [&](std::int32_t a, std::int32_t b) {
        return out_.Traverses[a].Statistic > out_.Traverses[b].Statistic;
    });
    // Traverses in series on one loop have one statistic: equal to rounding.
    for (const std::int32_t t : flagged) {
        const double statistic = out_.Traverses[t].Statistic;
        if (out_.FlaggedLoops.empty() ||
            out_.FlaggedLoops.back().Statistic - statistic > 1e-7 * statistic) {
            out_.FlaggedLoops.emplace_back();
            out_.FlaggedLoops.back().Statistic = statistic;
        }
        out_.FlaggedLoops.back().Traverses.push_back(t);
        // The traverse records which flagged loop it belongs to, counted from 0.
        out_.Traverses[t].Loop = static_cast<std::int32_t>(out_.FlaggedLoops.size()) - 1;
    }

    // Three observations per chain, self-loops included, less three unknowns per junction: 4
    // chains and 2 junctions give 6.
    out_.DegreesOfFreedom = 3 * (static_cast<std::int64_t>(chains_.size()) - out_.Junctions);
    if (out_.DegreesOfFreedom > 0)
        out_.VarianceFactor = out_.ChiSquare / static_cast<double>(out_.DegreesOfFreedom);
    // The scale of the data without the flagged loops, so a blunder does not hide itself.
    double rest = out_.ChiSquare;
    std::int64_t restFreedom = out_.DegreesOfFreedom;
    for (const TFlaggedLoop& loop : out_.FlaggedLoops) {
        rest -= loop.Statistic;
        restFreedom -= 3;
    }
    out_.SearchFactor =
        restFreedom > 0 ? std::max(1.0, rest / static_cast<double>(restFreedom)) : 1.0;

    std::size_t shots = 0;
    for (std::size_t k = 0; k < out_.FlaggedLoops.size(); ++k) {
        TFlaggedLoop& loop = out_.FlaggedLoops[k];
        for (const std::int32_t t : loop.Traverses)
            shots += out_.Traverses[t].Lines.size();
        // The shot count runs over all loops so far. The first loop is always searched.
        if (k >= kMaxSearchedLoops || (k > 0 && shots > kMaxSearchedShots)) {
            loop.Analysed = false;
            ++out_.FlaggedNotAnalysed;
            continue;
        }
        SearchLoop(loop, static_cast<std::int32_t>(k));
        out_.Suspects.insert(out_.Suspects.end(), loop.Suspects.begin(), loop.Suspects.end());
    }
}

void Solver::Finish() {
    out_.Connected.assign(out_.Names.size(), false);
    for (std::size_t n = 0; n < out_.Names.size(); ++n) {
        const std::int32_t node = nodeOfName_[n];
        // A name counts as connected only when its node was reached and given a position. The
        // others keep the positions from CollectNames.
        if (connected_[node] && placed_[node]) {
            out_.Positions[n] = FromEigen(pos_[node]);
            out_.Connected[n] = true;
        } else {
            ++out_.Unconnected;
        }
    }
    for (std::int32_t n = 0; n < nodes_; ++n)
        out_.Stations += connected_[n] ? 1 : 0;
    for (const Edge& e : edges_)
        out_.Shots += connected_[e.From] ? 1 : 0;
    for (std::int32_t line : selfLoops_)
        out_.Shots += connected_[NodeOfLine(line)];
    // Shots near the limits of a double overflow the weights; such a solution moves nothing.
    for (std::size_t n = 0; n < out_.Names.size(); ++n) {
        const TVec3& p = out_.Positions[n];
        if (out_.Connected[n] &&
            !(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z))) {
            out_.Message = "The adjustment gives station " + out_.Names[n].str() +
                           " no position: the survey's figures are too large for it.";
            return;
        }
    }
    // Reached only when every connected position is finite; otherwise Ok stays false and
    // AdjustNetwork clears the results.
    out_.Ok = true;
}

void Solver::Run() {
    if (const std::string problem = CheckAdjustmentSettings(settings_); !problem.empty()) {
        out_.Message = problem;
        return;
    }
    if (cave_.LineCount < 1) {
        out_.Message = "The survey has no shots to adjust.";
        return;
    }
    CollectNames();
    // CheckExcluded fills excluded_, which BuildEdges reads, so it must run first.
    if (!CheckExcluded() || !BuildEdges())
        return;
    MarkConnected();
    Peel();
    // Hanging shots are placed exactly whatever their spread, so only the others need weights.
    const std::string unweighted = " has no uncertainty in some direction (a standard deviation "
                                   "of zero), so the network cannot be weighted.";
    cov_.resize(edges_.size());
    for (std::size_t k = 0; k < edges_.size(); ++k) {
        if (!edgeAlive_[k])
            continue;
        // Covariances are made only for live edges. Peeled edges are placed exactly and never need
        // one.
        cov_[k] = ShotCovariance(cave_.Lines[static_cast<std::size_t>(edges_[k].Line)], settings_);
        if (!PositiveDefinite(cov_[k])) {
            out_.Message = "The shot in " + LineText(cave_, edges_[k].Line) + unweighted;
            return;
        }
    }
    for (std::int32_t line : selfLoops_)
        if (connected_[NodeOfLine(line)] &&
            !PositiveDefinite(
                ShotCovariance(cave_.Lines[static_cast<std::size_t>(line)], settings_))) {
            out_.Message = "The shot in " + LineText(cave_, line) + unweighted;
            return;
        }
    BuildChains();
    MarkBridges();
    if (!SolveJunctions())
        return;
    PlaceChains();
    PlaceHanging();
    TestLoops();
    FindSuspects();
    Finish();
}

} // namespace

std::string CheckAdjustmentSettings(const TAdjustmentSettings& s) {
    // Zero would make some shot rigid, so it is refused with the rest.
    const auto bad = [](double v, double most) { return !(v > 0 && v <= most); };
    if (bad(s.SdTape, 1000))
        return "The tape standard deviation must be above 0 and at most 1000 m.";
    if (bad(s.SdCompass, 180))
        return "The compass standard deviation must be above 0 and at most 180 degrees.";
    if (bad(s.SdClino, 180))
        return "The clino standard deviation must be above 0 and at most 180 degrees.";
    if (bad(s.SdPosition, 1000))
        return "The position standard deviation must be above 0 and at most 1000 m.";
    if (bad(s.SdPlumb, 90))
        return "The plumb standard deviation must be above 0 and at most 90 degrees.";
    if (!(s.FlagLimit > 0 && s.FlagLimit < 1e6))
        return "The flag limit must be above 0.";
    return {};
}

std::string VarianceFactorText(double factor) {
    // A factor of 4 reads "about 2.0 times too small", and 0.04 reads "about 5.0 times too large".
    // From 10 times on no decimals are shown: 400 gives 20.
    if (!(factor > 0))
        return "no loop tests the standard deviations";
    if (factor >= 0.5 && factor <= 2)
        return "the standard deviations fit this survey";
    const double times = factor < 0.5 ? std::sqrt(1 / factor) : std::sqrt(factor);
    return std::string("the standard deviations are about ") +
           FormatReal(times, 0, times < 10 ? 1 : 0) + " times too " +
           (factor < 0.5 ? "large" : "small") + " for this survey";
}

const char* ReadingName(TReading reading) {
    switch (reading) {
    case TReading::Tape:
        return "tape";
    case TReading::Compass:
        return "compass";
    case TReading::Clino:
        break;
    }
    return "clino";
}

Vector3d ReadingDerivative(const Tdatalinje& shot, TReading reading) {
    // The shot vector is len (cos c sin b, cos c cos b, sin c), with X from the sine of the
    // bearing. These are its derivatives by length, and by bearing and clino in radians.
    const double b = DegToRad(shot.Compass), c = DegToRad(shot.Clino), len = shot.Length;
    switch (reading) {
    case TReading::Tape:
        return {std::cos(c) * std::sin(b), std::cos(c) * std::cos(b), std::sin(c)};
    case TReading::Compass:
        return {len * std::cos(c) * std::cos(b), -len * std::cos(c) * std::sin(b), 0};
    case TReading::Clino:
        break;
    }
    return {-len * std::sin(c) * std::sin(b), -len * std::sin(c) * std::cos(b), len * std::cos(c)};
}

Matrix3d ShotCovariance(const Tdatalinje& shot, const TAdjustmentSettings& settings) {
    // The position variance is split over three axes, so the three add up to SdPosition squared.
    const double position = settings.SdPosition * settings.SdPosition / 3;
    Matrix3d cov;
    // A plumb shot's bearing says nothing, so it gets a horizontal lean of length times SdPlumb in
    // both X and Y, and the tape's spread in Z.
    if (IsPlumb(shot)) {
        const double lean = shot.Length * DegToRad(settings.SdPlumb);
        cov.setZero();
        cov(0, 0) = cov(1, 1) = lean * lean;
        cov(2, 2) = settings.SdTape * settings.SdTape;
    } else {
        const double sb = DegToRad(settings.SdCompass), sc = DegToRad(settings.SdClino);
        const Vector3d t = ReadingDerivative(shot, TReading::Tape) * settings.SdTape;
        const Vector3d b = ReadingDerivative(shot, TReading::Compass) * sb;
        const Vector3d c = ReadingDerivative(shot, TReading::Clino) * sc;
        // Each reading's spread is carried into the vector through its derivative; with the
        // readings independent, the three outer products add.
        cov = t * t.transpose() + b * b.transpose() + c * c.transpose();
    }
    cov.diagonal().array() += position;
    return cov;
}

std::int32_t TAdjustment::NameIndex(const str4& name) const {
    if (slots_.empty())
        return -1;
    // Linear probing in a table whose size is a power of two, so the mask wraps the index. An
    // empty slot (-1) ends the search for a name not present.
    for (std::size_t k = Home(name);; k = (k + 1) & (slots_.size() - 1)) {
        const std::int32_t n = slots_[k];
        if (n < 0 || Names[static_cast<std::size_t>(n)] == name)
            return n;
    }
}

std::int32_t TAdjustment::AddName(const str4& name) {
    // The table is kept at most half full, which leaves empty slots so every probe ends. With 64
    // slots and 32 names, adding a 33rd grows the table to 128.
    if (2 * (Names.size() + 1) > slots_.size())
        Grow();
    std::size_t k = Home(name);
    for (;; k = (k + 1) & (slots_.size() - 1)) {
        const std::int32_t n = slots_[k];
        if (n < 0)
            break;
        if (Names[static_cast<std::size_t>(n)] == name)
            return n;
    }
    slots_[k] = static_cast<std::int32_t>(Names.size());
    Names.push_back(name);
    return slots_[k];
}

void TAdjustment::Grow() {
    const std::size_t size = std::max<std::size_t>(64, 2 * slots_.size());
    slots_.assign(size, -1);
    // For 64 slots shift_ is 58: 64 less the table size's power of two.
    shift_ = 64 - std::countr_zero(size);
    for (std::size_t n = 0; n < Names.size(); ++n) {
        std::size_t k = Home(Names[n]);
        // Every name is put in again, since a name's place depends on the table's size.
        while (slots_[k] >= 0)
            k = (k + 1) & (size - 1);
        slots_[k] = static_cast<std::int32_t>(n);
    }
}

const TVec3* TAdjustment::PositionOf(const str4& name) const {
    const std::int32_t n = NameIndex(name);
    // Null for an unknown name, or after a failed adjustment, whose Positions are cleared.
    return n < 0 || Positions.empty() ? nullptr : &Positions[static_cast<std::size_t>(n)];
}

TAdjustment AdjustNetwork(const TKviste& cave, const TAdjustmentSettings& settings) {
    TAdjustment out;
    Solver(cave, settings, out).Run();
    if (!out.Ok) {
        // Nothing half-done leaves here: a failed adjustment has no positions.
        out.Positions.clear();
        out.Connected.clear();
        out.Traverses.clear();
        out.FlaggedLoops.clear();
        out.Suspects.clear();
    }
    return out;
}

void ApplyAdjustment(TKviste& cave, const TAdjustment& adjustment) {
    if (!adjustment.Ok)
        return;
    // Each line takes the adjusted position of its ToName, and its wall points and any scan are
    // recomputed from it. Lines whose ToName was not connected keep what they had.
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        const std::int32_t n = adjustment.NameIndex(l.ToName);
        if (n < 0 || !adjustment.Connected[static_cast<std::size_t>(n)])
            continue;
        l.Pos = adjustment.Positions[static_cast<std::size_t>(n)];
        WallPoints(cave, i);
        if (!l.ScanPoints.empty())
            ScanWorld(cave, i);
    }
}
