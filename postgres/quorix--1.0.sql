-- The quorix fingerprint library in SQL. Images are bytea of width x height 8-bit grey levels,
-- row by row; FP codes and Templates are the library's byte records. Modes (1..4) choose the image
-- processing (2 is the default); a probe should be processed in the mode its Templates were made in.
\echo Use "CREATE EXTENSION quorix" to load this file. \quit

CREATE FUNCTION quorix_template_check(bytea) RETURNS boolean
  AS 'MODULE_PATHNAME', 'pgq_template_check' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION quorix_template_check(bytea) IS
  'true for a sound 825-byte Template; an ERROR naming the failed check otherwise';

-- A Template whose checks pass: a damaged or wrong-size record is refused with the reason.
CREATE DOMAIN quorix_template AS bytea CONSTRAINT quorix_template_sound CHECK (quorix_template_check(VALUE));

CREATE FUNCTION quorix_fp_code(image bytea, width integer, height integer, mode integer DEFAULT 2) RETURNS bytea
  AS 'MODULE_PATHNAME', 'pgq_fp_code' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100000;

CREATE FUNCTION quorix_template_quality(template bytea) RETURNS integer
  AS 'MODULE_PATHNAME', 'pgq_template_quality' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION quorix_verify(image bytea, width integer, height integer, template bytea, mode integer DEFAULT 2)
  RETURNS integer
  AS 'MODULE_PATHNAME', 'pgq_verify' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 100000;

CREATE FUNCTION quorix_verify_fp_code(fp_code bytea, template bytea) RETURNS integer
  AS 'MODULE_PATHNAME', 'pgq_verify_fp_code' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 1000;

-- One gallery row's score against a probe that is processed once per query and backend:
--   SELECT id, quorix_identify_score($1, $2, $3, template) AS s FROM gallery ORDER BY s DESC, id LIMIT 10
CREATE FUNCTION quorix_identify_score(image bytea, width integer, height integer, template bytea,
                                      mode integer DEFAULT 2) RETURNS integer
  AS 'MODULE_PATHNAME', 'pgq_identify_score' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 200;

CREATE FUNCTION quorix_identify_score(fp_code bytea, template bytea) RETURNS integer
  AS 'MODULE_PATHNAME', 'pgq_identify_score_fp_code' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE COST 1000;

-- Enrollment: the captures of one finger in capture order, e.g.
--   SELECT finger, quorix_enroll(image, width, height ORDER BY capture) FROM captures GROUP BY finger
-- gives the Template, or NULL when the captures never complete an enrollment.
CREATE FUNCTION quorix_enroll_step(internal, bytea, integer, integer) RETURNS internal
  AS 'MODULE_PATHNAME', 'pgq_enroll_step' LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION quorix_enroll_step(internal, bytea, integer, integer, integer) RETURNS internal
  AS 'MODULE_PATHNAME', 'pgq_enroll_step' LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION quorix_enroll_final(internal) RETURNS bytea
  AS 'MODULE_PATHNAME', 'pgq_enroll_final' LANGUAGE C IMMUTABLE PARALLEL SAFE;

CREATE AGGREGATE quorix_enroll(image bytea, width integer, height integer) (
  SFUNC = quorix_enroll_step, STYPE = internal, FINALFUNC = quorix_enroll_final, PARALLEL = SAFE);
CREATE AGGREGATE quorix_enroll(image bytea, width integer, height integer, mode integer) (
  SFUNC = quorix_enroll_step, STYPE = internal, FINALFUNC = quorix_enroll_final, PARALLEL = SAFE);
